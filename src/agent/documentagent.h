#pragma once

#include "agent/agenthistory.h"
#include "agent/chatprotocol.h"
#include "platform/replyreading.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Talks to an OpenAI-compatible chat-completions service about one Markdown
// document. Its host gives it an instruction with the document's current
// text; the agent sends one request (the system prompt, the pruned
// conversation and a final message holding the document and the instruction)
// and reports the outcome as exactly one signal. A reply whose first line is
// the update marker is the whole new document; any other is chat text.
//
// One request at a time. Server certificates are validated and redirects are
// not followed (a redirect comes back as its HTTP status). The key goes only
// into the request's Authorization header: never into a message, a log or the
// history; whatever a server sends back has the key and the endpoint's
// credentials masked before it is reported. A reply is read in bounded steps
// up to maximumReplyBytes and made sense of on a worker thread, so that no
// reply holds the interface. The agent reads no settings and shows nothing.
class DocumentAgent : public QObject
{
    Q_OBJECT

public:
    enum class ActionTypes { Reply = 0, UpdateContent = 1 };
    Q_ENUM(ActionTypes)

    // The most of a reply that is read. An answer, a rewritten document
    // included, is far smaller; a larger reply is cut off and reported.
    static constexpr qint64 maximumReplyBytes = 4 * 1024 * 1024;

    // A new conversation with the full system prompt, then at once the first
    // request (the init packet: the system prompt as the instruction, "Document
    // content will follow later." as the document), sent with whatever key,
    // endpoint and model are set by then, that is none. Its outcome, whatever it
    // is, only raises InitComplete, after this constructor has returned.
    explicit DocumentAgent(QObject *parent = nullptr);

    // A new conversation with the given key, endpoint and model, and the system
    // prompt `systemPrompt`, or the short prompt when that is blank. Sends
    // nothing and never raises InitComplete.
    DocumentAgent(const QString &key, const QString &endpoint, const QString &model, const QString &systemPrompt,
                  QObject *parent = nullptr);

    ~DocumentAgent() override;

    QString APIKey;        // sent trimmed, as "Bearer " + key
    QString EndpointURL;   // the full chat-completions address, used unchanged
    QString ModelName;
    qint64 Timeout = 60;   // seconds a request may take
    QString SystemPrompt;
    qint64 MaxMessages = 16;
    qint64 MaxEstimatedTokens = 6000;

    // The conversation the agent appends to and prunes; never null. The host
    // may put a document's shared conversation here.
    AgentConversation History() const { return m_history; }
    void setHistory(AgentConversation history);

    ActionTypes ActionType() const { return m_actionType; }
    bool IsRequestActive() const { return m_isRequestActive; }
    QString PendingUserInstruction() const { return m_pendingUserInstruction; }
    bool isInitPacket() const { return m_isInitPacket; }

    // Starts one request; ignored while one is active. Prunes the history,
    // appends the instruction to it and sends. Returns at once; the outcome
    // arrives as a signal after this call has returned.
    void SendInstructionAsync(const QString &instruction, const QString &document);

    // Ends an active request and raises RequestCanceled before returning; the
    // instruction stays in the history. Does nothing when idle.
    void CancelRequest();

    // Starts a new, empty conversation.
    void ClearHistory();

Q_SIGNALS:
    // A reply: for UpdateContent the complete new document, for Reply the
    // chat text. Both are in the history as the assistant's record.
    void ResponseReceived(DocumentAgent::ActionTypes action, const QString &content);
    // The request failed; the message is meant for the user as it stands.
    void ErrorEncountered(const QString &message);
    void RequestCanceled();
    // The init packet has an outcome, whatever it was.
    void InitComplete();

private:
    // A reply as read on the worker thread: its meaning and, for an answer,
    // its history record.
    struct Reading
    {
        ChatProtocol::Reply reply;
        QJsonObject record;
    };

    // Ends the request once the reply in flight is read, or cut off.
    void replyRead(QNetworkReply *reply, const ReplyReading::Body &body);
    void timedOut();
    // Reads the whole reply on a worker thread; its meaning comes back to
    // ContentReceived unless the request has ended meanwhile.
    void parse(int status, const QByteArray &body);
    void ContentReceived(const Reading &reading);
    void connectionFailed(const QString &message);
    // Ends the request with `message` for the user (InitComplete alone for
    // the init packet).
    void failed(const QString &message);
    void AppendToHistory(const QString &role, const QString &content);
    // Leaves the request in flight behind: its reply and timer say nothing more.
    void dropReply();

    QNetworkAccessManager *m_network;
    QTimer *m_timer;
    QPointer<QNetworkReply> m_reply;
    // Counts requests, so that a failure reported later for a request that
    // has since ended is dropped.
    quint64 m_requestSerial = 0;
    bool m_isRequestActive = false;
    AgentConversation m_history;
    ActionTypes m_actionType = ActionTypes::Reply;
    QString m_pendingUserInstruction;
    bool m_isInitPacket = false;
};
