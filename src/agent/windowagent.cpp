/*
 * Runs the chat window in which the user discusses a document with a DocumentAgent and lets it
 * rewrite that document. Return, the Send button and a Return reaching the window all click one
 * hidden button, which sends the prompt or cancels, depending on the role the Send button has at
 * that moment. The agent's signals come back through handleOutcome, which adds a line to the chat,
 * hands the conversation to the document and makes Send ready again. A rewrite takes a detour over
 * a worker thread before it replaces the text. Settings problems wait until both the window and
 * the chat page have opened.
 */
#include "agent/windowagent.h"

#include "agent/agentdocument.h"
#include "agent/agentsettings.h"
#include "agent/chatprotocol.h"
#include "agent/chatviewer.h"
#include "agent/documentagent.h"
#include "document/openablefile.h"
#include "platform/menuhandlers.h"
#include "platform/settingsprovider.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/korvanticolors.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QtConcurrent>

namespace {

// Heights and width in pixels, shared by the geometry in layoutControls.
constexpr int titleHeight = 34;
constexpr int bottomRowHeight = 53;
constexpr int sendWidth = 80;

// A plain function, so that its address can be passed to AgentSettings::read as the source of the
// values.
QString settingsLookup(const QString &key, const QString &defaultValue)
{
    return SettingsProvider::instance()->Lookup(key, defaultValue);
}

} // namespace

// The window deletes itself when closed, so a holder of a pointer to it must not use that pointer
// after a close. It closes together with its document, whether the document announces Closing or
// is simply destroyed.
windowAgent::windowAgent(AgentDocument *document, QWidget *parent)
    : lsWindow(parent), m_document(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("AI Agent"));
    setWindowSettingsName(QStringLiteral("AIAgent"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(474, 398);
    createControls();
    layoutControls();
    if (m_document) {
        connect(m_document, &AgentDocument::Closing, this, &QWidget::close);
        connect(m_document, &QObject::destroyed, this, &QWidget::close);
    }
}

windowAgent::~windowAgent() = default;

void windowAgent::createControls()
{
    // Holds the send-or-cancel action that Return, the Send button and a
    // Return reaching the window all press. Never seen.
    m_buttonOK = new QPushButton(QStringLiteral("OK"), this);
    m_buttonOK->setObjectName(QStringLiteral("buttonOK"));
    // Placed outside the visible area rather than hidden: the right edge lies at -186 + 80 = -106
    // and the bottom at -90 + 20 = -70.
    m_buttonOK->setGeometry(-186, -90, 80, 20);
    // Neither button takes the focus, so a click on Send leaves the caret in the prompt.
    m_buttonOK->setFocusPolicy(Qt::NoFocus);
    connect(m_buttonOK, &QPushButton::clicked, this, &windowAgent::buttonOK_Pressed);

    m_cButtonSend = new ColoredButton(QStringLiteral("Send"), this);
    m_cButtonSend->setObjectName(QStringLiteral("cButtonSend"));
    m_cButtonSend->setFocusPolicy(Qt::NoFocus);
    m_cButtonSend->setDefault(true);
    m_cButtonSend->setCancel(false);
    // Stays disabled until the agent's init packet has an outcome; buttonOK_Pressed checks this
    // state too, so Return is held back as well.
    m_cButtonSend->setEnabled(false);
    connect(m_cButtonSend, &ColoredButton::Pressed, this, &windowAgent::cButtonSend_Pressed);

    // The agent sends its first request at once; its outcome enables Send.
    m_agent = new DocumentAgent(this);
    m_agent->MaxEstimatedTokens = 6000;
    m_agent->MaxMessages = 16;
    // A starting value only: Opening replaces it, with the key, endpoint and model, from the
    // stored settings.
    m_agent->Timeout = AgentSettings::defaultTimeoutSeconds;
    connect(m_agent, &DocumentAgent::ErrorEncountered, this, &windowAgent::agent_ErrorEncountered);
    connect(m_agent, &DocumentAgent::RequestCanceled, this, &windowAgent::agent_RequestCanceled);
    // The handler takes the action as an int, hence the cast here and the matching casts in
    // agent_ResponseReceived.
    connect(m_agent, &DocumentAgent::ResponseReceived, this,
            [this](DocumentAgent::ActionTypes action, const QString &content) {
                agent_ResponseReceived(int(action), content);
            });
    connect(m_agent, &DocumentAgent::InitComplete, this, &windowAgent::agent_InitComplete);

    m_rectTitlebar = new QWidget(this);
    m_rectTitlebar->setObjectName(QStringLiteral("rectTitlebar"));
    QPalette stripPalette = m_rectTitlebar->palette();
    stripPalette.setColor(QPalette::Window,
                          KorvantiColors::Saturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 10));
    m_rectTitlebar->setPalette(stripPalette);
    m_rectTitlebar->setAutoFillBackground(true);

    m_labelTitle = new QLabel(QStringLiteral("AI Agent"), m_rectTitlebar);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setAlignment(Qt::AlignCenter);
    m_labelTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = m_labelTitle->font();
    titleFont.setBold(true);
    m_labelTitle->setFont(titleFont);
    QPalette titlePalette = m_labelTitle->palette();
    titlePalette.setColor(QPalette::WindowText, KorvantiColors::fromValue(KorvantiColors::NearWhite));
    m_labelTitle->setPalette(titlePalette);

    m_history = new ChatViewer(this);
    m_history->setObjectName(QStringLiteral("history"));
    connect(m_history, &ChatViewer::Opening, this, &windowAgent::history_Opening);
    // The Edit menu acts on the chat page while it has the focus. The page
    // is read-only: Delete has nothing to remove there.
    const QList<QPair<const char *, QWebEnginePage::WebAction>> editActions{
        {"EditCopy", QWebEnginePage::Copy},
        {"EditCut", QWebEnginePage::Cut},
        {"EditPaste", QWebEnginePage::Paste},
        {"EditSelectAll", QWebEnginePage::SelectAll},
    };
    for (const auto &[name, action] : editActions) {
        // The handler gets its own copies of the viewer pointer and the action, since the loop
        // variables are gone when the menu calls it.
        MenuHandlers::AddMenuHandler(m_history, QLatin1String(name), [history = m_history, action = action]() {
            history->page()->triggerAction(action);
            return true;
        });
    }

    m_prompt = new QPlainTextEdit(this);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    // Tab moves on to the chat page instead of putting a tab character into the prompt.
    m_prompt->setTabChangesFocus(true);
    m_prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette promptPalette = m_prompt->palette();
    promptPalette.setColor(QPalette::Base, Qt::white);
    promptPalette.setColor(QPalette::Text, Qt::black);
    m_prompt->setPalette(promptPalette);
    // Lets prompt_KeyDown see Return and the arrow keys before the text edit acts on them.
    m_prompt->installEventFilter(this);

    setTabOrder(m_prompt, m_history);
    m_prompt->setFocus();
}

// At the initial 474 x 398 the chat page gets 398 - 34 - 53 - 1 = 310 pixels of height and ends at
// y 344, while the prompt starts at 345 and is 474 - 80 - 1 = 393 wide, with Send at x 394. The
// single pixels left free show the background as dividing lines. At the minimum size of 64 x 64
// these differences turn negative, so they are held at 0.
void windowAgent::layoutControls()
{
    const int w = width();
    const int h = height();
    m_rectTitlebar->setGeometry(0, 0, w, titleHeight);
    m_labelTitle->setGeometry(55, 7, std::max(0, w - 109), 20);
    m_history->setGeometry(0, titleHeight, w, std::max(0, h - titleHeight - bottomRowHeight - 1));
    m_prompt->setGeometry(0, h - bottomRowHeight, std::max(0, w - sendWidth - 1), bottomRowHeight);
    m_cButtonSend->setGeometry(w - sendWidth, h - bottomRowHeight, sendWidth, bottomRowHeight);
}

void windowAgent::Resized()
{
    layoutControls();
}

// Fills the whole window; what stays visible is the one-pixel gaps layoutControls leaves between
// the children.
void windowAgent::Paint(QPainter &g, const QRegion &)
{
    g.fillRect(rect(), KorvantiColors::fromValue(KorvantiColors::DarkBlue));
}

// "notes.md" gives "Agent [notes.md]"; an empty name gives "Agent [New Document]".
QString windowAgent::titleFor(const QString &fileName)
{
    return QStringLiteral("Agent [%1]").arg(fileName.isEmpty() ? QStringLiteral("New Document") : fileName);
}

QString windowAgent::welcomeText()
{
    const QString gap = ChatProtocol::EOL() + ChatProtocol::EOL();
    return QStringLiteral("Welcome to the Marvolin AI Agent window.") + gap
           + QStringLiteral("If you've setup your OpenAI-Compatible credentials and endpoint in Settings, then you can "
                            "use this window to discuss the current document with the AI and ask it to make direct "
                            "changes to your document.")
           + gap
           + QStringLiteral("This window may close if it loses focus. If you want to keep it open, just drag it away "
                            "from the main window.")
           + gap + QStringLiteral("Try it now by saying `Improve this document for me`.");
}

// Returns the message for the user, or an empty string when the rewrite may be applied. It works
// on its argument alone and touches no member or widget, which is what lets judgeRewrite run it on
// a worker thread.
QString windowAgent::rewriteRefusal(const QString &rewrite)
{
    const QString unchanged = QStringLiteral(" The document was left as it was.");
    if (rewrite.trimmed().isEmpty())
        return QStringLiteral("The agent's rewrite of the document was empty.") + unchanged;
    // Its UTF-8 form is at least as long: one far too large is not made.
    const QByteArray bytes = rewrite.size() > OpenableFile::maximumSize ? QByteArray() : rewrite.toUtf8();
    // Blank text has already returned, so empty bytes here mean the conversion was skipped for
    // size. The message then gives the count of UTF-16 units, a lower bound of the real UTF-8
    // size.
    const qint64 size = bytes.isEmpty() ? qint64(rewrite.size()) : qint64(bytes.size());
    switch (bytes.isEmpty() ? OpenableFile::Verdict::TooLarge : OpenableFile::judge(bytes)) {
    case OpenableFile::Verdict::NotText:
        return QStringLiteral("The agent's rewrite holds NUL characters, which no text file may hold.") + unchanged;
    case OpenableFile::Verdict::TooLarge:
        return QStringLiteral("The agent's rewrite is too large (%1); a document may hold up to %2.")
                   .arg(OpenableFile::sizeText(size), OpenableFile::sizeText(OpenableFile::maximumSize))
               + unchanged;
    default:
        return {};
    }
}

QString windowAgent::rewriteAppliedText()
{
    return QStringLiteral("The document was updated. Undo in the editor brings back the earlier text.");
}

void windowAgent::Opening()
{
    const AgentSettings::Service service = AgentSettings::read(&settingsLookup);
    m_agent->APIKey = service.key;
    m_agent->EndpointURL = service.endpoint;
    m_agent->ModelName = service.model;
    m_agent->Timeout = service.timeoutSeconds;
    m_storedProblems = service.problems;
    // A document with an earlier conversation goes on with it; otherwise the agent keeps its own,
    // which handOverConversation later gives to the document.
    if (m_document && m_document->AgentHistory())
        m_agent->setHistory(m_document->AgentHistory());
    const QString title = titleFor(m_document ? m_document->fileName() : QString());
    setWindowTitle(title);
    m_labelTitle->setText(title);
    // Opening and history_Opening may come in either order. Each sets its own flag and tests the
    // other's, so the later one shows the problems, and they follow the welcome text.
    m_opened = true;
    if (m_pageReady)
        showStoredProblems();
}

void windowAgent::history_Opening()
{
    m_pageReady = true;
    m_history->AddMessage(QStringLiteral("System"), welcomeText());
    if (m_opened)
        showStoredProblems();
}

void windowAgent::showStoredProblems()
{
    for (const QString &problem : std::as_const(m_storedProblems))
        m_history->AddMessage(QStringLiteral("Error"), problem);
    // Cleared once shown, so that a further call does not repeat them.
    m_storedProblems.clear();
}

// The Send button's Default and Cancel roles are the window's record of whether it is busy:
// buttonOK_Pressed reads Default() to choose between sending and cancelling. Whether the button is
// enabled is a separate matter and is not changed here.
void windowAgent::setSendState(SendState state)
{
    m_cButtonSend->setDefault(state == SendState::Ready);
    m_cButtonSend->setCancel(state == SendState::Busy);
    m_cButtonSend->setText(state == SendState::Ready ? QStringLiteral("Send") : QStringLiteral("Cancel"));
}

void windowAgent::cButtonSend_Pressed()
{
    m_buttonOK->click();
}

void windowAgent::buttonOK_Pressed()
{
    // The hidden button is always enabled, so a Return pressed before Send is available has to be
    // stopped here.
    if (!m_cButtonSend->isEnabled())
        return;
    if (m_cButtonSend->Default()) {
        const QString text = m_prompt->toPlainText().trimmed();
        if (text.isEmpty() || !m_document)
            return;
        m_history->AddMessage(QStringLiteral("User"), text);
        m_prompt->clear();
        setSendState(SendState::Busy);
        m_agent->SendInstructionAsync(text, m_document->SourceCode());
        // Recall with the arrow keys starts again from the end of the conversation.
        messageIndexFromEnd = 0;
    } else {
        // For an active request RequestCanceled is raised inside this call, so
        // agent_RequestCanceled has already added its line and handed over the conversation when
        // the next statement runs.
        m_agent->CancelRequest();
        setSendState(SendState::Ready);
        messageIndexFromEnd = 0;
    }
}

// Gives the agent's conversation to the document, where Opening of a later window finds it and
// continues it.
void windowAgent::handOverConversation()
{
    if (m_document)
        m_document->setAgentHistory(m_agent->History());
}

// Runs the steps that follow an outcome, and turns an exception derived from std::exception into
// an error line, because none may leave a Qt slot. While the window closes the steps are skipped
// altogether.
void windowAgent::handleOutcome(const std::function<void()> &steps)
{
    if (isClosing)
        return;
    try {
        steps();
    } catch (const std::exception &error) {
        // The conversation and the button still move on, so the user can go on.
        m_history->AddMessage(QStringLiteral("Error"), QString::fromUtf8(error.what()));
        handOverConversation();
        setSendState(SendState::Ready);
    }
}

void windowAgent::agent_ResponseReceived(int action, const QString &content)
{
    handleOutcome([&]() {
        if (action == int(DocumentAgent::ActionTypes::Reply)) {
            m_history->AddMessage(QStringLiteral("Agent"), content);
        } else if (action == int(DocumentAgent::ActionTypes::UpdateContent)) {
            // Returns without the common steps below: judgeRewrite takes them itself once the
            // verdict is in, and until then the button must not go back to Send.
            judgeRewrite(content);
            return;
        }
        handOverConversation();
        setSendState(SendState::Ready);
    });
}

void windowAgent::judgeRewrite(const QString &rewrite)
{
    // A rewrite may be megabytes: it is judged on a worker thread, and the
    // window stays busy until it is applied or refused.
    auto *watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that a verdict reached at once is not missed. The watcher is
    // a child of the window, so if the window is destroyed first, this handler does not run.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, rewrite]() {
        // Deferred because the watcher is the sender of the signal being handled; its result can
        // still be read below.
        watcher->deleteLater();
        handleOutcome([&]() {
            // Saved, a rewrite the program could not open again would lose the document.
            if (const QString refusal = watcher->result(); !refusal.isEmpty()) {
                m_history->AddMessage(QStringLiteral("Error"), refusal);
            } else if (m_document) {
                m_document->setSourceCode(rewrite);
                m_history->AddMessage(QStringLiteral("System"), rewriteAppliedText());
            }
            // Reached for a refused rewrite and for a vanished document too, so the window does
            // not stay busy.
            handOverConversation();
            setSendState(SendState::Ready);
        });
    });
    watcher->setFuture(QtConcurrent::run(&windowAgent::rewriteRefusal, rewrite));
}

void windowAgent::agent_ErrorEncountered(const QString &message)
{
    handleOutcome([&]() {
        m_cButtonSend->setEnabled(true);
        m_history->AddMessage(QStringLiteral("Error"), message);
        handOverConversation();
        setSendState(SendState::Ready);
    });
}

void windowAgent::agent_RequestCanceled()
{
    handleOutcome([&]() {
        m_cButtonSend->setEnabled(true);
        m_history->AddMessage(QStringLiteral("System"), QStringLiteral("[Request canceled]"));
        handOverConversation();
        setSendState(SendState::Ready);
    });
}

// The init packet's result is not shown. InitComplete comes even when that request failed, so a
// missing key or endpoint does not keep Send disabled.
void windowAgent::agent_InitComplete()
{
    m_cButtonSend->setEnabled(true);
}

// Steps back through the user's own messages. The position found is kept in messageIndexFromEnd,
// so the next Up or Down continues from there.
QString windowAgent::getPreviousMessage()
{
    const AgentHistory::Recall recall = AgentHistory::previousUserMessage(*m_agent->History(), messageIndexFromEnd);
    messageIndexFromEnd = recall.position;
    return recall.text;
}

QString windowAgent::getNextMessage()
{
    const AgentHistory::Recall recall = AgentHistory::nextUserMessage(*m_agent->History(), messageIndexFromEnd);
    messageIndexFromEnd = recall.position;
    return recall.text;
}

// Returns true for a key it has used up, which keeps the text edit from handling it as well.
bool windowAgent::prompt_KeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers().testFlag(Qt::ShiftModifier))
            m_prompt->textCursor().insertText(ChatProtocol::EOL());
        else
            m_buttonOK->click();
        return true;
    case Qt::Key_Up:
        m_prompt->setPlainText(getPreviousMessage());
        // setPlainText leaves the caret at the start; moving it to the end lets the user go on
        // typing after the recalled message.
        m_prompt->moveCursor(QTextCursor::End);
        return true;
    case Qt::Key_Down:
        m_prompt->setPlainText(getNextMessage());
        m_prompt->moveCursor(QTextCursor::End);
        return true;
    default:
        return false;
    }
}

bool windowAgent::eventFilter(QObject *watched, QEvent *event)
{
    // The order of the tests matters: the cast to QKeyEvent is valid only once the event type is
    // known to be KeyPress.
    if (watched == m_prompt && event->type() == QEvent::KeyPress && prompt_KeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return lsWindow::eventFilter(watched, event);
}

// Serves a Return pressed while the focus is outside the prompt. One pressed in the prompt is used
// up by the event filter, so it does not click twice.
void windowAgent::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_buttonOK->click();
        return;
    }
    lsWindow::keyPressEvent(event);
}

void windowAgent::closeEvent(QCloseEvent *event)
{
    // Set before the cancel, because CancelRequest raises RequestCanceled before it returns and
    // handleOutcome must already see that the window is closing.
    isClosing = true;
    try {
        m_agent->CancelRequest();
    } catch (...) {
        // Closing goes on whatever the cancel did.
    }
    lsWindow::closeEvent(event);
}
