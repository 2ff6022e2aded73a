#include "platform/replyreading.h"

#include "platform/unhandledexceptions.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ReplyReading {
namespace {

// What the network layer holds of a reply before it is read, and what one
// step of reading takes.
constexpr qint64 bufferBytes = 256 * 1024;

// One reply's reading; a child of the reply, so it goes when the reply goes.
class Reading : public QObject
{
public:
    Reading(QNetworkReply *reply, qint64 limit, QObject *context, std::function<void(const Body &)> done)
        : QObject(reply), m_reply(reply), m_limit(limit), m_context(context), m_done(std::move(done))
    {
        reply->setReadBufferSize(bufferBytes);
        // The headers come first: a refusal on the announced length reads
        // nothing of the body.
        connect(reply, &QNetworkReply::metaDataChanged, this, &Reading::readSome);
        connect(reply, &QNetworkReply::readyRead, this, &Reading::readSome);
        connect(reply, &QNetworkReply::finished, this, &Reading::readSome);
    }

private:
    void readSome()
    {
        // A step already waiting reads this too.
        if (!m_stepPending && !m_ended)
            step();
    }

    void step()
    {
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const bool answer = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (answer && announced.isValid() && announced.toLongLong() > m_limit) {
            end({QByteArray(), true});
            return;
        }
        if (m_body.isEmpty()) {
            // Room for what the server says is coming, up to the limit,
            // without growing it step by step.
            m_body.reserve(qsizetype(std::clamp<qint64>(announced.toLongLong(), 0, m_limit + 1)));
        }
        const qint64 wanted = std::min({m_reply->bytesAvailable(), bufferBytes, m_limit + 1 - m_body.size()});
        if (wanted > 0)
            m_body += m_reply->read(wanted);
        if (m_body.size() > m_limit) {
            m_body.truncate(m_limit);
            end({std::exchange(m_body, {}), true});
            return;
        }
        if (m_reply->bytesAvailable() > 0) {
            m_stepPending = true;
            QTimer::singleShot(0, this, [this]() {
                m_stepPending = false;
                readSome();
            });
            return;
        }
        if (m_reply->isFinished())
            end({std::exchange(m_body, {}), false});
    }

    void end(const Body &body)
    {
        m_ended = true;
        disconnect(m_reply, nullptr, this, nullptr);
        if (body.tooLarge)
            m_reply->abort();
        if (m_context)
            UnhandledExceptions::guard([&]() { m_done(body); });
    }

    QNetworkReply *m_reply;
    qint64 m_limit;
    QPointer<QObject> m_context;
    std::function<void(const Body &)> m_done;
    QByteArray m_body;
    bool m_stepPending = false;
    bool m_ended = false;
};

} // namespace

void read(QNetworkReply *reply, qint64 limit, QObject *context, std::function<void(const Body &)> done)
{
    new Reading(reply, limit, context, std::move(done));
}

} // namespace ReplyReading
