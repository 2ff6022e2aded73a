#pragma once

#include "ui/foundation/lswindow.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class AgentDocument;
class ChatViewer;
class ColoredButton;
class DocumentAgent;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The window in which the user talks with the chat service about one open
// document. It reads the service's settings (the key and the endpoint through
// the protected value store) when it opens, shows each instruction in the
// chat, sends it with the document's current text, and shows the answer, or,
// when the answer is a rewritten document, replaces the document's text with
// it (one edit, which Undo takes back) and says so in the chat; a rewrite the
// document could not hold is refused with the reason. After every outcome it hands the conversation to the document, so that
// every agent window of the document continues one conversation.
//
// Return sends (or cancels a running request), Shift+Return starts a new
// line, Up and Down recall earlier instructions. The window closes with its
// document, and deletes itself when closed.
class windowAgent : public lsWindow
{
    Q_OBJECT

public:
    explicit windowAgent(AgentDocument *document, QWidget *parent = nullptr);
    ~windowAgent() override;

    AgentDocument *document() const { return m_document; }

    QPushButton *buttonOK() const { return m_buttonOK; }
    ColoredButton *cButtonSend() const { return m_cButtonSend; }
    DocumentAgent *agent() const { return m_agent; }
    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QLabel *labelTitle() const { return m_labelTitle; }
    ChatViewer *history() const { return m_history; }
    QPlainTextEdit *prompt() const { return m_prompt; }

    // The next older, and the next newer, instruction of the conversation
    // ("" past its end).
    QString getPreviousMessage();
    QString getNextMessage();

    // The window's title for a document file name ("" for none).
    static QString titleFor(const QString &fileName);
    // The first message of every agent window.
    static QString welcomeText();

    // Why a rewrite of the document is refused, or "" when it may replace the
    // document: it must be a document the program could open again once it
    // is saved (not blank, no NUL characters, not too large).
    static QString rewriteRefusal(const QString &rewrite);
    // The chat's line after an applied rewrite.
    static QString rewriteAppliedText();

protected:
    void Opening() override;
    void Paint(QPainter &g, const QRegion &areas) override;
    void Resized() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class SendState { Ready, Busy };

    void createControls();
    void layoutControls();
    void setSendState(SendState state);
    void showStoredProblems();

    void buttonOK_Pressed();
    void cButtonSend_Pressed();
    void agent_ResponseReceived(int action, const QString &content);
    // Replaces the document's text with `rewrite`, or refuses it, and then
    // hands the conversation over and makes the window ready.
    void judgeRewrite(const QString &rewrite);
    void agent_ErrorEncountered(const QString &message);
    void agent_RequestCanceled();
    void agent_InitComplete();
    void history_Opening();
    bool prompt_KeyDown(QKeyEvent *event);
    // Runs an outcome's steps unless the window is closing; a step that fails
    // ends them and shows why.
    void handleOutcome(const std::function<void()> &steps);
    void handOverConversation();

    QPointer<AgentDocument> m_document;
    QPushButton *m_buttonOK = nullptr;
    ColoredButton *m_cButtonSend = nullptr;
    DocumentAgent *m_agent = nullptr;
    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    ChatViewer *m_history = nullptr;
    QPlainTextEdit *m_prompt = nullptr;

    bool isClosing = false;
    qint64 messageIndexFromEnd = 0;
    bool m_pageReady = false;
    bool m_opened = false;
    QStringList m_storedProblems;
};
