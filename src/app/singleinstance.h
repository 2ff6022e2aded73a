#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps one running instance per user. The first process takes a lock file
// (a crashed holder's lock is taken over) and listens on a local socket that
// only the same user can reach; a later process finds the lock taken and
// sends one message over the socket instead.
//
// Messages are UTF-8 texts, each ended by a NUL byte. Each connection is
// buffered up to each NUL, so a message split across several reads arrives
// whole, and several messages in one read arrive one by one, in order.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The lock file `lockName` and the socket file "mutex" in `folder`.
    SingleInstance(const QString &folder, const QString &lockName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. False when another live process holds it.
    bool tryEnter();

    // Starts listening (after removing a stale socket file). False when the
    // socket cannot be made.
    bool listen();

    // Connects to the first instance and writes `message` (NUL included).
    // Returns at once; false when no instance could be reached.
    bool send(const QByteArray &message);

    // Waits (at most `timeoutMs`) for a sent message to leave, then closes
    // the connection.
    void close(int timeoutMs = 1000);

    QString socketPath() const { return m_socketPath; }

    // Splits buffered bytes into the complete messages they hold, leaving an
    // unfinished one in `buffer`.
    static QStringList takeMessages(QByteArray &buffer);

Q_SIGNALS:
    // One complete message (without its NUL), in the order received.
    void messageReceived(const QString &message);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_client = nullptr;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};
