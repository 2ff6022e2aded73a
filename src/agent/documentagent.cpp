/*
 * Runs one chat request at a time and reports its outcome through signals. SendInstructionAsync
 * records the instruction and posts the request; the reply then goes through replyRead and parse
 * to a worker, and back to ContentReceived. Failures take connectionFailed or failed instead.
 * m_isRequestActive guards against a second request, and m_requestSerial lets late results be
 * recognised and dropped. The init packet takes the same path, but ends in InitComplete whether it
 * succeeds or fails.
 */
#include "agent/documentagent.h"

#include "agent/chatprotocol.h"
#include "platform/replyreading.h"
#include "platform/workercall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

DocumentAgent::DocumentAgent(QObject *parent)
    : DocumentAgent(QString(), QString(), QString(), QString(), parent)
{
    SystemPrompt = ChatProtocol::systemPrompt();
    // Must be set before sending, since it decides how the outcome is reported. The address is
    // empty here, so the send ends in the zero timer: InitComplete comes from the event loop, and
    // whoever created the agent can still connect to it first.
    m_isInitPacket = true;
    SendInstructionAsync(SystemPrompt, QStringLiteral("Document content will follow later."));
}

DocumentAgent::DocumentAgent(const QString &key, const QString &endpoint, const QString &model,
                             const QString &systemPrompt, QObject *parent)
    : QObject(parent), APIKey(key), EndpointURL(endpoint), ModelName(model), m_network(new QNetworkAccessManager(this)),
      m_timer(new QTimer(this)), m_history(std::make_shared<QJsonArray>())
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DocumentAgent::timedOut);
    // A blank prompt selects the short one; the delegating constructor above then overwrites it
    // with the full prompt.
    SystemPrompt = systemPrompt.trimmed().isEmpty() ? ChatProtocol::shortSystemPrompt() : systemPrompt;
}

DocumentAgent::~DocumentAgent()
{
    dropReply();
}

void DocumentAgent::setHistory(AgentConversation history)
{
    // m_history is dereferenced without a check elsewhere, so a null conversation is replaced by a
    // new empty one.
    m_history = history ? std::move(history) : std::make_shared<QJsonArray>();
}

void DocumentAgent::ClearHistory()
{
    // The agent gets a new array instead of emptying the old one, so others holding the shared
    // conversation keep their records.
    m_history = std::make_shared<QJsonArray>();
}

void DocumentAgent::SendInstructionAsync(const QString &instruction, const QString &document)
{
    // A second instruction during a running request is ignored without a signal.
    if (m_isRequestActive)
        return;
    m_actionType = ActionTypes::Reply;
    // Pruning comes before the append, so the new instruction itself is never dropped; the history
    // sent may hold one record more than MaxMessages.
    AgentHistory::PruneHistory(*m_history, MaxMessages, MaxEstimatedTokens);
    m_pendingUserInstruction = instruction;
    AppendToHistory(QStringLiteral("user"), instruction);
    m_isRequestActive = true;
    // Work started for this request remembers the number, and it no longer matches once dropReply
    // or a later send has raised it.
    const quint64 serial = ++m_requestSerial;

    const QUrl url(EndpointURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported like any failed connection, once the caller has returned.
        const QString reason = EndpointURL.trimmed().isEmpty()
                                   ? QStringLiteral("No chat service address is set.")
                                   : QStringLiteral("The chat service address is not an http or https address.");
        QTimer::singleShot(0, this, [this, serial, reason]() {
            if (serial == m_requestSerial && m_isRequestActive)
                connectionFailed(reason);
        });
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + APIKey.trimmed().toUtf8());
    // Redirects are not followed, so the Authorization header goes to the configured address
    // alone. A 302 arrives as an ordinary status and is shown as a refusal.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = ChatProtocol::requestBody(
        ModelName, SystemPrompt, *m_history, ChatProtocol::finalMessage(SystemPrompt, document, instruction));
    m_reply = m_network->post(request, body);
    // Every outcome arrives through the reading, which is bounded like any
    // reply from outside; a request left behind meanwhile hears nothing of it.
    ReplyReading::read(m_reply, maximumReplyBytes, this, [this, reply = m_reply.data()](const ReplyReading::Body &read) {
        if (reply == m_reply)
            replyRead(reply, read);
    });
    // The upper bound keeps the milliseconds within int: 2147483 seconds become 2147483000, just
    // below the limit of 2147483647. Zero or a negative Timeout becomes one second.
    const qint64 seconds = std::clamp<qint64>(Timeout, 1, std::numeric_limits<int>::max() / 1000);
    m_timer->start(int(seconds * 1000));
}

void DocumentAgent::CancelRequest()
{
    if (!m_isRequestActive)
        return;
    // Raises the serial as well, so an answer still being read on the worker is discarded when it
    // comes back.
    dropReply();
    m_isRequestActive = false;
    // A later reply must not be taken for the init packet's.
    m_isInitPacket = false;
    m_pendingUserInstruction.clear();
    Q_EMIT RequestCanceled();
}

void DocumentAgent::dropReply()
{
    ++m_requestSerial;
    m_timer->stop();
    if (QNetworkReply *reply = m_reply.data()) {
        // The pointer is cleared and the connections are cut before abort, because abort emits
        // finished at once, and that must not be handled as this request's outcome.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void DocumentAgent::timedOut()
{
    if (!m_isRequestActive)
        return;
    // dropReply leaves the active flag and the pending instruction alone; connectionFailed needs
    // the latter to tell this from a cancelled request.
    dropReply();
    const qint64 seconds = std::max<qint64>(Timeout, 1);
    connectionFailed(seconds == 1 ? QStringLiteral("The service did not answer within 1 second.")
                                  : QStringLiteral("The service did not answer within %1 seconds.").arg(seconds));
}

void DocumentAgent::replyRead(QNetworkReply *reply, const ReplyReading::Body &body)
{
    // Read before dropReply aborts the reply.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (body.tooLarge) {
        dropReply();
        if (status.isValid() && status.toInt() != 200) {
            // A refusal says why in its first words; those are all it shows.
            parse(status.toInt(), body.bytes);
            return;
        }
        failed(QStringLiteral("The reply was too large. Replies of more than %1 MB are not read.")
                   .arg(maximumReplyBytes / (1024 * 1024)));
        return;
    }
    m_timer->stop();
    m_reply = nullptr;
    reply->deleteLater();
    // A refusal such as 401 has a status and goes to parse, where the server's own words are used.
    // Without a status no HTTP answer came, and only the connection's error text is left.
    if (status.isValid())
        parse(status.toInt(), body.bytes);
    else
        connectionFailed(reply->errorString());
}

void DocumentAgent::parse(int status, const QByteArray &body)
{
    if (m_isInitPacket) {
        // Whatever the init packet's reply says, it only means the agent is ready.
        m_isRequestActive = false;
        m_isInitPacket = false;
        Q_EMIT InitComplete();
        return;
    }
    // The request stays active until the reply is read: a cancel meanwhile
    // ends it, and the reading's result is then dropped. The answer's
    // history record is made there too, since that copies all of it.
    const quint64 serial = m_requestSerial;
    // The mask is built here, on the agent's thread, so the worker uses its own copies and touches
    // no member of the agent.
    callOnWorker(
        this,
        [status, body, mask = SecretMask(APIKey, EndpointURL)]() {
            Reading reading{ChatProtocol::readReply(status, body, mask), {}};
            if (!reading.reply.isError)
                reading.record = AgentHistory::record(QStringLiteral("assistant"), reading.reply.text);
            return reading;
        },
        [this, serial](const Reading &reading) {
            if (serial == m_requestSerial && m_isRequestActive)
                ContentReceived(reading);
        });
}

void DocumentAgent::ContentReceived(const Reading &reading)
{
    const ChatProtocol::Reply &reply = reading.reply;
    // Cleared before any signal, so a slot can send the next instruction straight away.
    m_isRequestActive = false;
    if (reply.isError) {
        m_pendingUserInstruction.clear();
        Q_EMIT ErrorEncountered(reply.text);
        return;
    }
    if (reply.isUpdate)
        m_actionType = ActionTypes::UpdateContent;
    // Only an answer is recorded. For an update the record holds the cleaned document, without
    // marker and fence, because it was made from reply.text.
    m_history->append(reading.record);
    m_pendingUserInstruction.clear();
    Q_EMIT ResponseReceived(m_actionType, reply.text);
}

void DocumentAgent::failed(const QString &message)
{
    m_isRequestActive = false;
    // The init packet's failure is not shown; the agent counts as ready all the same.
    if (m_isInitPacket) {
        m_isInitPacket = false;
        Q_EMIT InitComplete();
        return;
    }
    m_pendingUserInstruction.clear();
    Q_EMIT ErrorEncountered(message);
}

void DocumentAgent::connectionFailed(const QString &message)
{
    // A failure reported for a request that a cancel has already ended says nothing.
    if (!m_isInitPacket && m_pendingUserInstruction.trimmed().isEmpty()) {
        m_isRequestActive = false;
        return;
    }
    // An unset address, for example, is shown as "Connection error: No chat service address is
    // set." The mask is applied because the network's error text can name the host.
    failed(message.isEmpty() ? QStringLiteral("Connection error occurred.")
                             : QStringLiteral("Connection error: ") + SecretMask(APIKey, EndpointURL).apply(message));
}

void DocumentAgent::AppendToHistory(const QString &role, const QString &content)
{
    m_history->append(AgentHistory::record(role, content));
}
