#include "editor/korvantisyntaxeditor.h"

#include "editor/editordropzone.h"
#include "editor/sourceprinter.h"
#include "platform/lineendings.h"
#include "platform/menuhandlers.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QEventLoop>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

namespace {

using EditorScripts::Command;

QString decodeBase64Text(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

} // namespace

KorvantiSyntaxEditor::KorvantiSyntaxEditor(QWidget *parent)
    : KorvantiWebUIControl(parent)
    , mPrinter(new SourcePrinter(this, [this](QPrinter &printer) { return choosePrinter(printer); }))
    , mDropZone(new EditorDropZone(this, [this] { run(Command::HideDropZone); }))
{
    const QList<QPair<QString, MenuHandlers::Handler>> handlers{
        {QStringLiteral("EditCopy"), [this]() { return EditCopy_Action(); }},
        {QStringLiteral("EditCut"), [this]() { return EditCut_Action(); }},
        {QStringLiteral("EditPaste"), [this]() { return EditPaste_Action(); }},
        {QStringLiteral("EditSelectAll"), [this]() { return EditSelectAll_Action(); }},
        {QStringLiteral("EditDelete"), [this]() { return EditDelete_Action(); }},
        // The menu's Delete item: a web view has no handling of its own here,
        // so it removes the selection like Delete.
        {QStringLiteral("EditClear"), [this]() { return EditDelete_Action(); }},
        {QStringLiteral("EditFind"), [this]() { return EditFind_Action(); }},
        {QStringLiteral("EditGotoLine"), [this]() { return EditGotoLine_Action(); }},
        {QStringLiteral("EditRedo"), [this]() { return EditRedo_Action(); }},
        {QStringLiteral("EditReplace"), [this]() { return EditReplace_Action(); }},
        {QStringLiteral("EditUndo"), [this]() { return EditUndo_Action(); }},
    };
    for (const auto &handler : handlers)
        MenuHandlers::AddMenuHandler(this, handler.first, handler.second);
    setBuffer(new TextBuffer(this));
}

KorvantiSyntaxEditor::~KorvantiSyntaxEditor()
{
    // A buffer of its own goes with the widget's children, after this part of
    // the editor: it reports nothing to it then.
    mBuffer->disconnect(this);
    mPrinter->close();
}

QString KorvantiSyntaxEditor::ModeToString(Modes mode)
{
    return EditorScripts::modeName(int(mode));
}

QString KorvantiSyntaxEditor::ThemeToString(Themes theme)
{
    return EditorScripts::themeName(int(theme));
}

// Runs a command as its delivery says: queued commands wait for the page,
// ready-only ones need it.
void KorvantiSyntaxEditor::run(Command command)
{
    const EditorScripts::CommandScript script = EditorScripts::command(command);
    if (script.delivery == EditorScripts::Delivery::Queued)
        ExecuteJS(script.script);
    else
        sendWhenReady(script.script);
}

QVariant KorvantiSyntaxEditor::readPage(const QString &script)
{
    // A page event handled while a read waits may lead to another read: it
    // answers empty rather than nest a second wait inside the first.
    if (!isReady() || mReadingPage)
        return {};
    const QScopedValueRollback<bool> reading(mReadingPage, true);
    return executeJavaScriptSync(script, 5000, QEventLoop::ExcludeUserInputEvents);
}

void KorvantiSyntaxEditor::sendWhenReady(const QString &script)
{
    if (isReady())
        ExecuteJS(script);
}

void KorvantiSyntaxEditor::sendWhenReady(const QStringList &lines)
{
    sendWhenReady(lines.join(QLatin1Char('\n')));
}

// --- Page set-up ----------------------------------------------------------------

QString KorvantiSyntaxEditor::SetupHeader()
{
    const QString bundle = AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/ace-bundle.js")));
    const QString page = AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/editor.js")));
    if (bundle.isEmpty() || page.isEmpty())
        throw RuntimeException(QStringLiteral("The editor's scripts are missing from %1.").arg(SpecialFolders::resources()));
    return QStringLiteral("<style>") + resourceText(QStringLiteral("editor/editor.css")) + QStringLiteral("</style>\n")
        + bundle + QStringLiteral("<script>") + EditorScripts::libraryFolder(resourceUrl(QStringLiteral("web/ace/src-noconflict")))
        + QStringLiteral("</script>") + page;
}

QString KorvantiSyntaxEditor::SetupHTML()
{
    // The page starts empty; the text arrives with the state sent once the page
    // is ready.
    return QStringLiteral("<div id='editor' style='z-index:1;position:absolute;left:0;top:0;width:100%;height:100%;'>"
                          "</div><div id='dropzone'><div id='dropzone-overlay'></div><div id='dropzone-caption'></div>"
                          "</div>");
}

QString KorvantiSyntaxEditor::SetupJavascriptFramework()
{
    EditorScripts::Setup setup;
    setup.contentId = objectName();
    setup.theme = ThemeToString(mTheme);
    setup.mode = ModeToString(mMode);
    setup.options = mOptions;
    for (const auto &mode : std::as_const(modeCustomScripts))
        setup.customScripts << mode.second;
    for (const auto &theme : std::as_const(themeCustomScripts))
        setup.customScripts << theme.second;
    return EditorScripts::setup(setup);
}

void KorvantiSyntaxEditor::ControlReady()
{
    // A new page counts its settlings from the start.
    mSettlesSent = mSettled = 0;
    // The set-up applied the options, the mode and the theme; the text and the
    // selection follow.
    sendText(&EditorScripts::setText);
    // The text the page starts with is where its history begins: one Undo must
    // not empty a document that was just opened.
    ClearHistory();
    UpdateSelPos();
}

void KorvantiSyntaxEditor::DebugMessage(MessageLevels, const QString &)
{
    // Page failures are the page's business; the host is not told.
}

void KorvantiSyntaxEditor::FileURLDropped(const QString &)
{
    // A file dropped outside the drop zone is neither opened nor reported.
}

// --- Page events -----------------------------------------------------------------

const QHash<QString, KorvantiSyntaxEditor::PageEvent> &KorvantiSyntaxEditor::pageEvents()
{
    // Keyed by the event's name in lower case. "cursorPos" and "toHTML"
    // change nothing the control reads (the getters ask the page), so they
    // have no handler.
    static const QHash<QString, PageEvent> events{
        {QStringLiteral("edits"), {6, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.takeEdits(arguments);
         }}},
        {QStringLiteral("text"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (!editor.replacedSinceSent() && arguments.at(1).isString())
                 editor.takeWholeText(arguments.at(1).toString());
         }}},
        {QStringLiteral("settled"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.mSettled = qMax(editor.mSettled, arguments.at(0).toInteger());
             if (editor.mSettling && editor.mSettled >= editor.mSettlesSent)
                 editor.mSettling->quit();
         }}},
        {QStringLiteral("change"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (editor.replacedSinceSent() || !std::exchange(editor.mEditedSinceChange, false))
                 return;
             Q_EMIT editor.Change();
         }}},
        {QStringLiteral("historystate"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.mCanUndo = arguments.at(0).toBool();
             editor.mCanRedo = arguments.at(1).toBool();
         }}},
        {QStringLiteral("selectionstate"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (editor.isCheckingFold)
                 return;
             const qint64 start = arguments.at(0).toInteger();
             qint64 length = 0;
             // Offsets no text has cannot make a selection.
             if (qSubOverflow(arguments.at(1).toInteger(), start, &length))
                 return;
             if (start != editor.mSelStart || length != editor.mSelLength) {
                 editor.mSelStart = start;
                 editor.mSelLength = length;
                 Q_EMIT editor.SelChange();
             }
         }}},
        {QStringLiteral("seltextchange"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (editor.isCheckingFold)
                 return;
             const QString text = decodeBase64Text(arguments.at(0));
             if (text != editor.mSelText) {
                 editor.mSelText = text;
                 Q_EMIT editor.SelChange();
             }
         }}},
        {QStringLiteral("focus"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             editor.mHasFocus = true;
             editor.QWidget::setFocus();
         }}},
        {QStringLiteral("blur"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             // A blur right after the view lost focus is that same loss, reported already.
             if (editor.lastFocusLost.isValid() && editor.lastFocusLost.elapsed() <= 100)
                 return;
             const bool hadFocus = std::exchange(editor.mHasFocus, false);
             if (hadFocus)
                 Q_EMIT editor.FocusLost();
         }}},
        {QStringLiteral("focusshift"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.focusOnSearch = arguments.at(0).toBool();
         }}},
        {QStringLiteral("forcopy"), {1, [](KorvantiSyntaxEditor &, const QJsonArray &arguments) {
             QGuiApplication::clipboard()->setText(LineEndings::replaced(arguments.at(0).toString(), QStringLiteral("\n")));
         }}},
        {QStringLiteral("changefold"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             // A range that cannot be read is passed over silently.
             const auto rows = EditorScripts::foldRows(QJsonDocument::fromJson(arguments.at(1).toString().toUtf8()).object());
             if (!rows)
                 return;
             if (arguments.at(0).toString().compare(QLatin1String("add"), Qt::CaseInsensitive) == 0)
                 Q_EMIT editor.FoldAdded(rows->first, rows->last);
             else
                 Q_EMIT editor.FoldRemoved(rows->first, rows->last);
         }}},
        {QStringLiteral("addbreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             editor.InternalAddBreakpoint(row);
             Q_EMIT editor.BreakpointAdded(row);
         }}},
        {QStringLiteral("clearbreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             editor.InternalRemoveBreakpoint(row);
             Q_EMIT editor.BreakpointRemoved(row);
         }}},
        {QStringLiteral("changebreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             if (editor.IsBreakpoint(row)) {
                 editor.InternalRemoveBreakpoint(row);
                 Q_EMIT editor.BreakpointRemoved(row);
             } else {
                 editor.InternalAddBreakpoint(row);
                 Q_EMIT editor.BreakpointAdded(row);
             }
         }}},
        {QStringLiteral("dragenter"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             editor.mDropZone->dragEntered();
         }}},
        {QStringLiteral("loadingfile"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             editor.mDropZone->loadingFile();
         }}},
        {QStringLiteral("filedrop"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.mDropZone->dropped(
                 [&] { Q_EMIT editor.FileDropped(arguments.at(0).toString(), arguments.at(1).toString()); });
         }}},
        {QStringLiteral("tabpress"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (editor.mMode == Modes::Php || editor.mMode == Modes::Html)
                 editor.Indent();
         }}},
        {QStringLiteral("textset"), {3, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 number = arguments.at(0).toInteger();
             editor.mTextsApplied = qMax(editor.mTextsApplied, number);
             // Only the last text set is still the page's.
             if (number != editor.mTextsSent || editor.mAwaitingText)
                 return;
             const TextBuffer &text = *editor.mBuffer;
             if (arguments.at(1).toInteger() != text.size()
                 || quint32(arguments.at(2).toInteger()) != text.digest(0, text.size()))
                 editor.askForWholeText(QStringLiteral("the page holds another text than the one set"));
         }}},
    };
    return events;
}

void KorvantiSyntaxEditor::ExecuteEvent(const QString &name, const QJsonValue &content)
{
    const auto event = pageEvents().constFind(name.toLower());
    if (event == pageEvents().constEnd())
        return;
    // An event short of the arguments its handler reads is passed over.
    const QJsonArray arguments = content.toArray();
    if (event->arguments > 0 && (!content.isArray() || arguments.size() < event->arguments))
        return;
    event->handler(*this, arguments);
}

// --- Focus and keys ----------------------------------------------------------------

void KorvantiSyntaxEditor::internal_setFocus()
{
    run(Command::Focus);
}

void KorvantiSyntaxEditor::HandleFocusReceived()
{
    internal_setFocus();
    mHasFocus = true;
    Q_EMIT FocusReceived();
}

void KorvantiSyntaxEditor::HandleFocusLost()
{
    mHasFocus = false;
    lastFocusLost.start();
    Q_EMIT FocusLost();
}

void KorvantiSyntaxEditor::SetFocus()
{
    QWidget::setFocus();
    if (isReady())
        executeJavaScript(EditorScripts::focusSoon());
}

bool KorvantiSyntaxEditor::keyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Tab || event->modifiers() != Qt::NoModifier)
        return false;
    if (mMode != Modes::Php && mMode != Modes::Html)
        return false;
    if (mOptions.useSoftTabs)
        InsertText(QString(qMax<qint64>(mOptions.tabSize, 0), QLatin1Char(' ')));
    else
        InsertText(QStringLiteral("\t"));
    return true;
}

// --- Text and selection -------------------------------------------------------------

template <typename Write>
auto KorvantiSyntaxEditor::writeBuffer(Write write)
{
    const QScopedValueRollback<bool> writing(mWritingBuffer, true);
    return write();
}

void KorvantiSyntaxEditor::setBuffer(TextBuffer *buffer)
{
    if (!buffer || buffer == mBuffer)
        return;
    TextBuffer *previous = std::exchange(mBuffer, buffer);
    connect(buffer, &TextBuffer::edited, this, &KorvantiSyntaxEditor::bufferEdited);
    connect(buffer, &QObject::destroyed, this, &KorvantiSyntaxEditor::bufferDestroyed);
    if (previous) {
        previous->disconnect(this);
        if (previous->parent() == this)
            delete previous;
        bufferEdited();
    }
}

void KorvantiSyntaxEditor::bufferDestroyed(QObject *buffer)
{
    if (buffer != mBuffer)
        return;
    mBuffer = nullptr;
    setBuffer(new TextBuffer(this));
    sendText(&EditorScripts::showText);
}

void KorvantiSyntaxEditor::bufferEdited()
{
    if (mWritingBuffer)
        return;
    sendText(&EditorScripts::showText);
}

void KorvantiSyntaxEditor::setText(const QString &text)
{
    // As the page's document will hold it: one kind of line ending.
    writeBuffer([&]() { mBuffer->setText(EditorText::editorForm(text)); });
    sendText(&EditorScripts::setText);
}

void KorvantiSyntaxEditor::ReplaceText(const QString &text)
{
    writeBuffer([&]() { mBuffer->setText(EditorText::editorForm(text)); });
    sendText(&EditorScripts::replaceText);
}

void KorvantiSyntaxEditor::sendText(QString (*script)(const QString &, qint64))
{
    mEditedSinceChange = false;
    mAwaitingText = false;
    // A page not ready yet starts with the buffer's text, and with no history
    // to keep.
    if (!isReady())
        return;
    // The page answers with the text's number once it holds it: what it
    // reported before that answer was about the text this one replaced.
    ++mTextsSent;
    ExecuteJS(script(mBuffer->text(), mTextsSent));
}

void KorvantiSyntaxEditor::SettleEdits()
{
    // Through the same gate as the reads: one wait at a time.
    if (!isReady() || mReadingPage)
        return;
    const QScopedValueRollback<bool> reading(mReadingPage, true);
    const qint64 number = ++mSettlesSent;
    // Keys still on their way to the page are followed by this one.
    QWidget *keys = focusProxy();
    if (keys && keys->hasFocus()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F24, Qt::NoModifier);
        QCoreApplication::sendEvent(keys, &press);
        QCoreApplication::sendEvent(keys, &release);
    } else {
        ExecuteJS(QStringLiteral("window.marvolinSettle();"));
    }
    QEventLoop loop;
    const QScopedValueRollback<QEventLoop *> waiting(mSettling, &loop);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    if (mSettled < number)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KorvantiSyntaxEditor::takeEdits(const QJsonArray &arguments)
{
    if (replacedSinceSent() || mAwaitingText)
        return;
    QList<EditorText::Edit> edits;
    const QJsonArray reported = arguments.at(1).toArray();
    edits.reserve(reported.size());
    for (const QJsonValue &value : reported) {
        const QJsonArray edit = value.toArray();
        if (edit.size() != 3 || !edit.at(0).isDouble() || !edit.at(1).isDouble() || !edit.at(2).isString()) {
            askForWholeText(QStringLiteral("an edit the host cannot read"));
            return;
        }
        edits.append({edit.at(0).toInteger(), edit.at(1).toInteger(), edit.at(2).toString()});
    }
    const qint64 length = arguments.at(2).toInteger();
    const qint64 from = arguments.at(3).toInteger();
    const qint64 to = arguments.at(4).toInteger();
    const quint32 digest = quint32(arguments.at(5).toInteger());
    if (!writeBuffer([&]() { return mBuffer->apply(edits); })) {
        askForWholeText(QStringLiteral("an edit outside the text"));
        return;
    }
    if (mBuffer->size() != length || mBuffer->digest(from, to) != digest) {
        askForWholeText(QStringLiteral("the text differs after an edit"));
        return;
    }
    mEditedSinceChange = true;
}

void KorvantiSyntaxEditor::takeWholeText(const QString &text)
{
    mAwaitingText = false;
    mEditedSinceChange = true;
    writeBuffer([&]() { mBuffer->setText(text); });
}

void KorvantiSyntaxEditor::askForWholeText(const QString &why)
{
    qWarning("The source editor's text and its page's disagree (%s); the page sends its whole text.", qPrintable(why));
    mAwaitingText = true;
    ExecuteJS(QStringLiteral("window.marvolinSendText();"));
}

KorvantiSyntaxEditor::Selection KorvantiSyntaxEditor::ReadSelection()
{
    const QVariant answer = readPage(EditorScripts::readSelection());
    const QJsonArray result = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    // An answer that is not exactly [start, length] leaves what was known.
    if (result.size() == 2) {
        mSelStart = result.at(0).toInteger();
        mSelLength = result.at(1).toInteger();
    }
    return {mSelStart, mSelLength};
}

qint64 KorvantiSyntaxEditor::SelStart()
{
    if (!isReady())
        return 0;
    return ReadSelection().start;
}

qint64 KorvantiSyntaxEditor::SelLength()
{
    if (!isReady())
        return 0;
    return ReadSelection().length;
}

void KorvantiSyntaxEditor::setSelStart(qint64 start)
{
    mSelStart = start;
    UpdateSelPos();
}

void KorvantiSyntaxEditor::setSelLength(qint64 length)
{
    mSelLength = length;
    UpdateSelPos();
}

void KorvantiSyntaxEditor::UpdateSelPos()
{
    sendWhenReady(EditorScripts::selectRange(mSelStart, mSelStart + mSelLength));
}

QString KorvantiSyntaxEditor::SelText()
{
    if (!isReady())
        return {};
    mSelText = readPage(EditorScripts::readSelectedText()).toString();
    return mSelText;
}

void KorvantiSyntaxEditor::setSelText(const QString &text)
{
    mSelText = text;
    sendWhenReady(EditorScripts::replaceSelection(text));
}

qint64 KorvantiSyntaxEditor::CurrentLine()
{
    return readPage(EditorScripts::readCurrentLine()).toString().toLongLong();
}

qint64 KorvantiSyntaxEditor::CurrentColumn()
{
    return readPage(EditorScripts::readCurrentColumn()).toString().toLongLong();
}

bool KorvantiSyntaxEditor::IsDirty()
{
    return CanUndo();
}

void KorvantiSyntaxEditor::InsertText(const QString &text)
{
    sendWhenReady(EditorScripts::insert(text));
}

void KorvantiSyntaxEditor::InsertLines(const QStringList &lines)
{
    if (!isReady() || lines.isEmpty())
        return;
    ExecuteJS(EditorScripts::insertLines(lines));
}

// --- Undo history, find and replace -----------------------------------------------

bool KorvantiSyntaxEditor::CanUndo()
{
    return readPage(EditorScripts::readCanUndo()).toBool();
}

bool KorvantiSyntaxEditor::CanRedo()
{
    return readPage(EditorScripts::readCanRedo()).toBool();
}

void KorvantiSyntaxEditor::Undo()
{
    if (!isReady())
        return;
    if (focusOnSearch) {
        ExecuteJS(EditorScripts::searchFieldUndo());
        return;
    }
    if (!mCanUndo)
        return;
    run(Command::Undo);
    mCanRedo = true;
}

void KorvantiSyntaxEditor::Redo()
{
    if (!isReady())
        return;
    if (focusOnSearch) {
        ExecuteJS(EditorScripts::searchFieldRedo());
        return;
    }
    if (!mCanRedo)
        return;
    run(Command::Redo);
    mCanUndo = true;
}

void KorvantiSyntaxEditor::ClearHistory()
{
    run(Command::ClearHistory);
    mCanUndo = false;
    mCanRedo = false;
}

void KorvantiSyntaxEditor::Find(const QString &text, bool backwards, bool wrap, bool caseSensitive, bool wholeWord)
{
    sendWhenReady(EditorScripts::find(text, {backwards, wrap, caseSensitive, wholeWord}));
}

void KorvantiSyntaxEditor::FindAll(const QString &text)
{
    sendWhenReady(EditorScripts::findAll(text));
}

void KorvantiSyntaxEditor::FindNext()
{
    run(Command::FindNext);
}

void KorvantiSyntaxEditor::FindPrev()
{
    run(Command::FindPrev);
}

void KorvantiSyntaxEditor::Replace(const QString &text)
{
    sendWhenReady(EditorScripts::replace(text));
}

void KorvantiSyntaxEditor::ReplaceAll(const QString &text)
{
    sendWhenReady(EditorScripts::replaceAll(text));
}

// --- Clipboard and edit menu ----------------------------------------------------------

void KorvantiSyntaxEditor::Copy()
{
    if (focusOnSearch) {
        run(Command::CopyFocusedElement);
        return;
    }
    QGuiApplication::clipboard()->setText(mSelText);
}

void KorvantiSyntaxEditor::Cut()
{
    if (focusOnSearch) {
        run(Command::CutFocusedElement);
        return;
    }
    QGuiApplication::clipboard()->setText(SelText());
    setSelText(QString());
}

void KorvantiSyntaxEditor::Paste()
{
    if (!isReady())
        return;
    ExecuteJS(EditorScripts::paste(QGuiApplication::clipboard()->text()));
}

void KorvantiSyntaxEditor::Delete()
{
    setSelText(QString());
}

void KorvantiSyntaxEditor::SelectAll()
{
    sendWhenReady(EditorScripts::selectAll());
}

void KorvantiSyntaxEditor::DeselectAll()
{
    run(Command::DeselectAll);
}

bool KorvantiSyntaxEditor::EditCopy_Action() { Copy(); return true; }
bool KorvantiSyntaxEditor::EditCut_Action() { Cut(); return true; }
bool KorvantiSyntaxEditor::EditPaste_Action() { Paste(); return true; }
bool KorvantiSyntaxEditor::EditSelectAll_Action() { SelectAll(); return true; }
bool KorvantiSyntaxEditor::EditDelete_Action() { Delete(); return true; }
bool KorvantiSyntaxEditor::EditFind_Action() { ShowFind(); return true; }
bool KorvantiSyntaxEditor::EditGotoLine_Action() { ShowGotoLine(QStringLiteral("Enter line number: ")); return true; }
bool KorvantiSyntaxEditor::EditRedo_Action() { Redo(); return true; }
bool KorvantiSyntaxEditor::EditReplace_Action() { ShowReplace(); return true; }
bool KorvantiSyntaxEditor::EditUndo_Action() { Undo(); return true; }

// --- Cursor and selection commands ----------------------------------------------------

void KorvantiSyntaxEditor::CenterSelection() { run(Command::CenterSelection); }
void KorvantiSyntaxEditor::GotoLine(qint64 line) { sendWhenReady(EditorScripts::gotoLine(line)); }
void KorvantiSyntaxEditor::GotoPageDown() { run(Command::GotoPageDown); }
void KorvantiSyntaxEditor::GotoPageUp() { run(Command::GotoPageUp); }
void KorvantiSyntaxEditor::MatchingExpandTo() { run(Command::MatchingExpandTo); }
void KorvantiSyntaxEditor::MatchingJumpTo() { run(Command::MatchingJumpTo); }
void KorvantiSyntaxEditor::NavigateDown(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Down, count));
}
void KorvantiSyntaxEditor::NavigateEnd() { run(Command::NavigateEnd); }
void KorvantiSyntaxEditor::NavigateLeft(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Left, count));
}
void KorvantiSyntaxEditor::NavigateLineEnd() { run(Command::NavigateLineEnd); }
void KorvantiSyntaxEditor::NavigateLineStart() { run(Command::NavigateLineStart); }
void KorvantiSyntaxEditor::NavigateRight(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Right, count));
}
void KorvantiSyntaxEditor::NavigateStart() { run(Command::NavigateStart); }
void KorvantiSyntaxEditor::NavigateTo(qint64 row, qint64 column) { sendWhenReady(EditorScripts::navigateTo(row, column)); }
void KorvantiSyntaxEditor::NavigateUp(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Up, count));
}
void KorvantiSyntaxEditor::NavigateWordLeft() { run(Command::NavigateWordLeft); }
void KorvantiSyntaxEditor::NavigateWordRight() { run(Command::NavigateWordRight); }
void KorvantiSyntaxEditor::SelectDown() { run(Command::SelectDown); }
void KorvantiSyntaxEditor::SelectLine() { run(Command::SelectLine); }
void KorvantiSyntaxEditor::SelectPageDown() { run(Command::SelectPageDown); }
void KorvantiSyntaxEditor::SelectPageUp() { run(Command::SelectPageUp); }
void KorvantiSyntaxEditor::SelectToEnd() { run(Command::SelectToEnd); }
void KorvantiSyntaxEditor::SelectToStart() { run(Command::SelectToStart); }
void KorvantiSyntaxEditor::SelectUp() { run(Command::SelectUp); }
void KorvantiSyntaxEditor::SelectWord() { run(Command::SelectWord); }
void KorvantiSyntaxEditor::SelectWordLeft() { run(Command::SelectWordLeft); }
void KorvantiSyntaxEditor::SelectWordRight() { run(Command::SelectWordRight); }

// --- Editing commands and panels -----------------------------------------------------------

void KorvantiSyntaxEditor::CommentToggle() { run(Command::CommentToggle); }
void KorvantiSyntaxEditor::CommentBlockToggle() { run(Command::CommentBlockToggle); }
void KorvantiSyntaxEditor::Indent() { run(Command::Indent); }
void KorvantiSyntaxEditor::Outdent() { run(Command::Outdent); }
void KorvantiSyntaxEditor::SelectionCopyLinesDown() { run(Command::SelectionCopyLinesDown); }
void KorvantiSyntaxEditor::SelectionCopyLinesUp() { run(Command::SelectionCopyLinesUp); }
void KorvantiSyntaxEditor::SelectionDuplicate() { run(Command::SelectionDuplicate); }
void KorvantiSyntaxEditor::SelectionLowercase() { run(Command::SelectionLowercase); }
void KorvantiSyntaxEditor::SelectionUppercase() { run(Command::SelectionUppercase); }
void KorvantiSyntaxEditor::SelectionModifyNumber(qint64 amount) { ExecuteJS(EditorScripts::modifyNumber(amount)); }
void KorvantiSyntaxEditor::SelectionMoveLines() { run(Command::SelectionMoveLinesDown); }
void KorvantiSyntaxEditor::SelectionMoveLinesUp() { run(Command::SelectionMoveLinesUp); }
void KorvantiSyntaxEditor::SelectionSplitLine() { run(Command::SelectionSplitLine); }
void KorvantiSyntaxEditor::SelectionTranspose() { run(Command::SelectionTranspose); }
void KorvantiSyntaxEditor::SelectionTransposeLetters() { run(Command::SelectionTransposeLetters); }

void KorvantiSyntaxEditor::ShowFind()
{
    sendWhenReady(EditorScripts::showFind());
}

void KorvantiSyntaxEditor::ShowReplace() { run(Command::ShowReplace); }
void KorvantiSyntaxEditor::ShowGotoLine(const QString &prompt) { sendWhenReady(EditorScripts::gotoLinePrompt(prompt)); }
void KorvantiSyntaxEditor::ShowSettingsMenu() { run(Command::ShowSettingsMenu); }
void KorvantiSyntaxEditor::ShowShortcutsMenu() { run(Command::ShowShortcutsMenu); }

// --- Annotations -------------------------------------------------------------------------

QString KorvantiSyntaxEditor::AnnotationTypeToString(AnnotationTypes type)
{
    switch (type) {
    case AnnotationTypes::Info:
        return QStringLiteral("info");
    case AnnotationTypes::Warning:
        return QStringLiteral("warning");
    case AnnotationTypes::Error:
        return QStringLiteral("error");
    }
    return {};
}

void KorvantiSyntaxEditor::UpdateAnnotations()
{
    sendWhenReady(EditorScripts::setAnnotations(Annotations));
}

void KorvantiSyntaxEditor::AddAnnotation(qint64 row, const QString &text, AnnotationTypes type)
{
    Annotations.append(EditorScripts::Annotation{row, text, AnnotationTypeToString(type)});
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::RemoveAnnotation(qint64 row)
{
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        if (Annotations.at(i).row == row) {
            Annotations.removeAt(i);
            break;
        }
    }
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::ClearAnnotations()
{
    Annotations.clear();
    run(Command::ClearAnnotations);
}

// --- Breakpoints and folds -------------------------------------------------------------------

void KorvantiSyntaxEditor::AddBreakpoint(qint64 row)
{
    if (!isReady())
        return;
    ExecuteJS(EditorScripts::setBreakpoint(row));
    InternalAddBreakpoint(row);
}

void KorvantiSyntaxEditor::RemoveBreakpoint(qint64 row)
{
    if (!isReady())
        return;
    ExecuteJS(EditorScripts::clearBreakpoint(row));
    InternalRemoveBreakpoint(row);
}

void KorvantiSyntaxEditor::ClearBreakpoints()
{
    if (!isReady())
        return;
    run(Command::ClearBreakpoints);
    InternalClearBreakpoints();
}

bool KorvantiSyntaxEditor::IsBreakpoint(qint64 row) const
{
    return Breakpoints.contains(row);
}

void KorvantiSyntaxEditor::InternalAddBreakpoint(qint64 row)
{
    if (!IsBreakpoint(row))
        Breakpoints.append(row);
}

void KorvantiSyntaxEditor::InternalRemoveBreakpoint(qint64 row)
{
    Breakpoints.removeOne(row);
}

void KorvantiSyntaxEditor::InternalClearBreakpoints()
{
    Breakpoints.clear();
}

void KorvantiSyntaxEditor::Fold() { run(Command::Fold); }
void KorvantiSyntaxEditor::Unfold() { run(Command::Unfold); }
void KorvantiSyntaxEditor::FoldAll() { run(Command::FoldAll); }
void KorvantiSyntaxEditor::UnfoldAll() { run(Command::UnfoldAll); }

QList<KorvantiSyntaxEditor::FoldRange> KorvantiSyntaxEditor::GetFolds()
{
    const QJsonArray array = QJsonDocument::fromJson(readPage(EditorScripts::readFolds()).toString().toUtf8()).array();
    QList<FoldRange> folds;
    for (const QJsonValue &element : array) {
        const auto rows = EditorScripts::foldRows(element);
        if (!rows)
            return {};
        folds.append(FoldRange{rows->first, rows->last + 1});
    }
    return folds;
}

bool KorvantiSyntaxEditor::IsRowFolded(qint64 row)
{
    // Selection reports the query makes the page send mean nothing to the host.
    isCheckingFold = true;
    const QVariant answer = readPage(EditorScripts::readRowFolded(row));
    isCheckingFold = false;
    return answer.toString() == QLatin1String("1");
}

// --- Modes and themes -----------------------------------------------------------------------

void KorvantiSyntaxEditor::setMode(Modes mode)
{
    mMode = mode;
    // Custom (and any value outside the table) has no Ace name: the mode in
    // effect stays, as asking the page for a nameless mode would. Before the
    // handshake the set-up chooses the mode kept here.
    const QString name = ModeToString(mode);
    if (!name.isEmpty())
        sendWhenReady(EditorScripts::setMode(name));
}

void KorvantiSyntaxEditor::setModeName(const QString &name)
{
    mModeName = name;
    updateCustomMode();
}

void KorvantiSyntaxEditor::setTheme(Themes theme)
{
    mTheme = theme;
    const QString name = ThemeToString(theme);
    if (!name.isEmpty())
        sendWhenReady(EditorScripts::setTheme(name));
}

void KorvantiSyntaxEditor::setThemeName(const QString &name)
{
    mThemeName = name;
    updateCustomTheme();
}

namespace {

const QString *findScript(const QList<QPair<QString, QString>> &scripts, const QString &name)
{
    for (const auto &entry : scripts)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

} // namespace

void KorvantiSyntaxEditor::AddMode(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(modeCustomScripts, name))
        return;
    modeCustomScripts.append({name, script});
    sendWhenReady(script);
    if (!mModeName.isEmpty() && mMode == Modes::Custom)
        updateCustomMode();
}

void KorvantiSyntaxEditor::AddTheme(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(themeCustomScripts, name))
        return;
    themeCustomScripts.append({name, script});
    sendWhenReady(script);
    if (!mThemeName.isEmpty() && mTheme == Themes::Custom)
        updateCustomTheme();
}

void KorvantiSyntaxEditor::updateCustomMode()
{
    if (mModeName.isEmpty() || mMode != Modes::Custom)
        return;
    const QString *script = findScript(modeCustomScripts, mModeName);
    if (!script)
        return;
    ExecuteJS(*script + QLatin1Char('\n') + EditorScripts::setMode(mModeName));
}

void KorvantiSyntaxEditor::updateCustomTheme()
{
    if (mThemeName.isEmpty() || mTheme != Themes::Custom || !findScript(themeCustomScripts, mThemeName))
        return;
    ExecuteJS(EditorScripts::setTheme(mThemeName));
}

// --- Options -------------------------------------------------------------------------------------

template <typename T>
void KorvantiSyntaxEditor::setOption(T EditorScripts::Options::*member, const T &value)
{
    mOptions.*member = value;
    // Before the handshake the value waits here: the set-up applies it.
    sendWhenReady(EditorScripts::apply(EditorScripts::option(member), mOptions));
}

void KorvantiSyntaxEditor::setAutocomplete(bool value) { setOption(&EditorScripts::Options::autocomplete, value); }
void KorvantiSyntaxEditor::setAutoMatching(bool value) { setOption(&EditorScripts::Options::autoMatching, value); }
void KorvantiSyntaxEditor::setDisplayIndentGuides(bool value) { setOption(&EditorScripts::Options::displayIndentGuides, value); }
void KorvantiSyntaxEditor::setEnabled(bool value) { setOption(&EditorScripts::Options::enabled, value); }
void KorvantiSyntaxEditor::setFadeFoldWidgets(bool value) { setOption(&EditorScripts::Options::fadeFoldWidgets, value); }
void KorvantiSyntaxEditor::setFileDropAllowed(bool value) { setOption(&EditorScripts::Options::fileDropAllowed, value); }
void KorvantiSyntaxEditor::setFileDropCaption(const QString &value)
{
    setOption(&EditorScripts::Options::fileDropCaption, value);
}
void KorvantiSyntaxEditor::setFileDropCaptionWorking(const QString &value)
{
    setOption(&EditorScripts::Options::fileDropCaptionWorking, value);
}
void KorvantiSyntaxEditor::setFontFamily(const QString &value) { setOption(&EditorScripts::Options::fontFamily, value); }
void KorvantiSyntaxEditor::setFontSize(qint64 value) { setOption(&EditorScripts::Options::fontSize, value); }
void KorvantiSyntaxEditor::setPrintMarginColumn(qint64 value) { setOption(&EditorScripts::Options::printMarginColumn, value); }
void KorvantiSyntaxEditor::setShowFoldWidgets(bool value) { setOption(&EditorScripts::Options::showFoldWidgets, value); }
void KorvantiSyntaxEditor::setShowGutter(bool value) { setOption(&EditorScripts::Options::showGutter, value); }
void KorvantiSyntaxEditor::setShowInvisibles(bool value) { setOption(&EditorScripts::Options::showInvisibles, value); }
void KorvantiSyntaxEditor::setShowPrintMargin(bool value) { setOption(&EditorScripts::Options::showPrintMargin, value); }
void KorvantiSyntaxEditor::setTabSize(qint64 value) { setOption(&EditorScripts::Options::tabSize, value); }
void KorvantiSyntaxEditor::setUseSoftTabs(bool value) { setOption(&EditorScripts::Options::useSoftTabs, value); }
void KorvantiSyntaxEditor::setWordWrap(bool value) { setOption(&EditorScripts::Options::wordWrap, value); }

// --- Printing and export ----------------------------------------------------------------------------

bool KorvantiSyntaxEditor::choosePrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer, window());
    return dialog.exec() == QDialog::Accepted;
}

void KorvantiSyntaxEditor::PrintDocument(const QString &title)
{
    mPrinter->print(Text(), title);
}

void KorvantiSyntaxEditor::PrintToPDF(const QString &title)
{
    mPrinter->printToPdf(Text(), title);
}

QString KorvantiSyntaxEditor::PrintDocument1(const QString &title, Themes theme, bool wordWrap, bool landscape)
{
    return SourcePrinter::openStandAlone({.title = title,
                                          .text = Text(),
                                          .themeName = ThemeToString(theme),
                                          .modeName = ModeToString(mMode),
                                          .wordWrap = wordWrap,
                                          .landscape = landscape,
                                          .tabSize = mOptions.tabSize,
                                          .useSoftTabs = mOptions.useSoftTabs,
                                          .displayIndentGuides = mOptions.displayIndentGuides});
}

QString KorvantiSyntaxEditor::toHTML(bool withStyle)
{
    return SourcePrintPage::highlightedHtml(readPage(EditorScripts::readHighlightedHtml()).toString(), withStyle);
}
