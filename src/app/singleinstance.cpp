#include "app/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

// A peer that sends this much without a NUL is not one of ours.
constexpr qsizetype maximumMessageSize = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &lockName, QObject *parent)
    : QObject(parent)
    , m_socketPath(QDir(folder).filePath(QStringLiteral("mutex")))
    , m_lock(std::make_unique<QLockFile>(QDir(folder).filePath(lockName)))
{
    // A lock is stale only when its process is gone, never by age: the first
    // instance holds it for as long as it runs.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryEnter()
{
    return m_lock->tryLock(0);
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // We hold the lock, so a socket file left there belongs to a process that
    // is gone.
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket]() {
            onReadyRead(socket);
            // What is left never got its NUL: a cut-off message is dropped
            // rather than opening a wrong path.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());
    const QStringList messages = takeMessages(*buffer);
    if (buffer->size() > maximumMessageSize) {
        m_buffers.remove(socket);
        socket->abort();
    }
    for (const QString &message : messages)
        Q_EMIT messageReceived(message);
}

QStringList SingleInstance::takeMessages(QByteArray &buffer)
{
    QStringList messages;
    qsizetype start = 0;
    for (qsizetype end = buffer.indexOf('\0'); end >= 0; end = buffer.indexOf('\0', start)) {
        messages << QString::fromUtf8(buffer.constData() + start, end - start);
        start = end + 1;
    }
    buffer.remove(0, start);
    return messages;
}

bool SingleInstance::send(const QByteArray &message)
{
    if (!m_client)
        m_client = new QLocalSocket(this);
    // The first instance may have taken the lock a moment ago and not be
    // listening yet: keep trying for a second.
    const QDeadlineTimer deadline(1000);
    for (;;) {
        m_client->connectToServer(m_socketPath);
        if (m_client->waitForConnected(200))
            break;
        m_client->abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    m_client->write(message);
    m_client->flush();
    return true;
}

void SingleInstance::close(int timeoutMs)
{
    if (!m_client || m_client->state() != QLocalSocket::ConnectedState)
        return;
    if (m_client->bytesToWrite() > 0)
        m_client->waitForBytesWritten(timeoutMs);
    m_client->disconnectFromServer();
}
