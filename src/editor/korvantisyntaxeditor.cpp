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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // selection follow. Keys typed meanwhile wait for the text.
    mTakesKeys = false;
    mPlacingCaret = false;
    sendText(&EditorScripts::setText);
    mStartingText = mTextsSent;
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
        {QStringLiteral("pastewanted"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (editor.isReady())
                 editor.ExecuteJS(EditorScripts::paste(QGuiApplication::clipboard()->text()));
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
        {QStringLiteral("clicked"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (!editor.mPlacingCaret || arguments.at(0).toInteger() != editor.mClicksSent)
                 return;
             editor.mPlacingCaret = false;
             editor.handOverInput();
         }}},
        {QStringLiteral("textset"), {3, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 number = arguments.at(0).toInteger();
             editor.mTextsApplied = qMax(editor.mTextsApplied, number);
             if (!editor.mTakesKeys && editor.mTextsApplied >= editor.mStartingText)
                 editor.handOverInput();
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

bool KorvantiSyntaxEditor::userInput(QEvent *event)
{
    if (mTakesKeys || mHandingOver)
        return false;
    // A key typed before the page holds the text would go to a page with no
    // editor yet (and be lost), or into an empty one that the text then
    // replaces: it waits, and so does a click that places the caret for it.
    // Other buttons do nothing there yet.
    const auto *mouse = event->isPointerEvent() ? static_cast<const QMouseEvent *>(event) : nullptr;
    if (!mouse || mouse->button() == Qt::LeftButton)
        mHeldInput.push_back(std::unique_ptr<QEvent>(event->clone()));
    return true;
}

void KorvantiSyntaxEditor::handOverInput()
{
    // In the order typed, before any key typed from now on. A click places
    // the caret by a script: what follows it waits for the page's answer.
    while (!mHeldInput.empty() && !mPlacingCaret) {
        const std::unique_ptr<QEvent> event = std::move(mHeldInput.front());
        mHeldInput.pop_front();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPointF press = static_cast<QMouseEvent *>(event.get())->position();
            QPointF release = press;
            if (!mHeldInput.empty() && mHeldInput.front()->type() == QEvent::MouseButtonRelease) {
                release = static_cast<QMouseEvent *>(mHeldInput.front().get())->position();
                mHeldInput.pop_front();
            }
            mPlacingCaret = true;
            ExecuteJS(EditorScripts::clickAt(press, release, ++mClicksSent));
            break;
        }
        case QEvent::MouseButtonRelease:
            break;
        default:
            if (QWidget *keys = focusProxy()) {
                const QScopedValueRollback<bool> handing(mHandingOver, true);
                QCoreApplication::sendEvent(keys, event.get());
            }
            break;
        }
    }
    if (mPlacingCaret)
        return;
    mTakesKeys = true;
    if (mSettling)
        mSettling->quit();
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
