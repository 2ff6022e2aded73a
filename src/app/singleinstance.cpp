#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopedValueRollback>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A peer that sends this much without a NUL is not one of ours.
constexpr qsizetype maximumMessageSize = 64 * 1024;

// The longest socket path every system takes (the address holds 104 bytes on
// macOS and 108 on Linux, the final NUL included).
constexpr qsizetype maximumSocketPath = 103;

#ifdef Q_OS_UNIX
// Whether `folder` is a folder of this user's that nobody else may write in;
// a link is not looked through.
bool privateFolder(const QByteArray &folder)
{
    struct stat status {};
    return ::lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
           && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
#endif

// The runtime folder the environment names, when it is this user's own.
QString runtimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
#ifdef Q_OS_UNIX
    if (!privateFolder(QFile::encodeName(folder)))
        return {};
#endif
    return folder;
}

// "/tmp/<stem>-<user id>", made for this user alone when missing; "" when
// someone else's stands there.
QString sharedTemporaryFolder(const QString &stem)
{
#ifdef Q_OS_UNIX
    const QString folder = QStringLiteral("/tmp/%1-%2").arg(stem).arg(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return privateFolder(native) ? folder : QString();
#else
    return QDir(QDir::tempPath()).filePath(stem);
#endif
}

} // namespace

QString SingleInstance::socketPathFor(const QString &folder, const QString &lockName)
{
    QString stem = lockName.section(QLatin1Char('.'), -2, -2);
    if (stem.isEmpty())
        stem = lockName;
    const QByteArray lock = QFile::encodeName(QDir(folder).absoluteFilePath(lockName));
    const QString name = stem + QLatin1Char('-')
                         + QString::fromLatin1(QCryptographicHash::hash(lock, QCryptographicHash::Sha1).toHex().left(12))
                         + QStringLiteral(".socket");
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty()) {
        const QString path = QDir(runtime).filePath(name);
        if (QFile::encodeName(path).size() <= maximumSocketPath)
            return path;
    }
    const QString temporary = sharedTemporaryFolder(stem);
    return temporary.isEmpty() ? QString() : QDir(temporary).filePath(name);
}

SingleInstance::SingleInstance(const QString &folder, const QString &lockName, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPathFor(folder, lockName))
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
    if (m_socketPath.isEmpty()) {
        m_listenError = QStringLiteral("No private folder for the socket could be found or made in /tmp.");
        return false;
    }
    // We hold the lock, so a socket file left there belongs to a process that
    // is gone.
    QLocalServer::removeServer(m_socketPath);
    if (m_server->listen(m_socketPath))
        return true;
    m_listenError = QStringLiteral("%1 (%2)").arg(m_server->errorString(), m_socketPath);
    return false;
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
    // Handled on a later turn of the event loop, never inside the socket's
    // own signal: handling a message (opening a document) may run a local
    // event loop, in which the peer may go and its socket be deleted under
    // the signal that is still being delivered.
    m_waiting << messages;
    if (!messages.isEmpty())
        QMetaObject::invokeMethod(this, &SingleInstance::deliver, Qt::QueuedConnection);
}

void SingleInstance::deliver()
{
    // One message at a time, in order: one that arrives while another is
    // handled waits for it, even when the handling runs a local event loop.
    if (m_delivering)
        return;
    const QScopedValueRollback<bool> delivering(m_delivering, true);
    while (!m_waiting.isEmpty())
        Q_EMIT messageReceived(m_waiting.takeFirst());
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
    if (m_socketPath.isEmpty())
        return false;
    if (!m_client)
        m_client = new QLocalSocket(this);
    // The first instance may have taken the lock a moment ago and not be
    // listening yet (its socket file stands before it listens on it), and a
    // busy machine can hold it there for a while: keep trying for some
    // seconds before telling the user that it cannot be reached.
    const QDeadlineTimer deadline(5000);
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
