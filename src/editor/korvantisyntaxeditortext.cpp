// The text between the editor's buffer and its page: binding a buffer,
// sending it to the page, taking the page's edits into it (checked once,
// with one way back into step), settling the keys on their way, and the
// selection and the undo history as the page last told them.
#include "editor/korvantisyntaxeditor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

using EditorScripts::Command;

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
    if (mReadingPage)
        return;
    const QScopedValueRollback<bool> reading(mReadingPage, true);
    // Keys typed before the page was ready are edits too: the page takes
    // them first.
    if (!mTakesKeys && (!mHeldInput.empty() || mPlacingCaret)) {
        QEventLoop loop;
        const QScopedValueRollback<QEventLoop *> waiting(mSettling, &loop);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!isReady() || !mTakesKeys)
        return;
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
