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
// A Unix socket's path holds little more than a hundred bytes, which a long
// home folder's application-data folder would pass: the socket lives in the
// user's runtime folder (XDG_RUNTIME_DIR) instead, under a short name made
// from the lock's name and folder, or else in a folder of the user's own in
// /tmp.
//
// Messages are UTF-8 texts, each ended by a NUL byte. Each connection is
// buffered up to each NUL, so a message split across several reads arrives
// whole, and several messages in one read arrive one by one, in order.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The lock file `lockName` in `folder`, and the socket that goes with it
    // (see socketPathFor).
    SingleInstance(const QString &folder, const QString &lockName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. False when another live process holds it.
    bool tryEnter();

    // Starts listening (after removing a stale socket file). False when the
    // socket cannot be made; listenError() says why.
    bool listen();
    QString listenError() const { return m_listenError; }

    // Connects to the first instance and writes `message` (NUL included).
    // Returns at once; false when no instance could be reached.
    bool send(const QByteArray &message);

    // Waits (at most `timeoutMs`) for a sent message to leave, then closes
    // the connection.
    void close(int timeoutMs = 1000);

    QString socketPath() const { return m_socketPath; }

    // Where the socket of the lock `lockName` in `folder` lives: in the
    // runtime folder when the environment names one that is the user's own,
    // else in "/tmp/<name>-<user id>", made for the user alone. The file's
    // name is the lock's program name and a digest of the lock's path, so
    // that instances with different application-data folders never meet.
    static QString socketPathFor(const QString &folder, const QString &lockName);

    // Splits buffered bytes into the complete messages they hold, leaving an
    // unfinished one in `buffer`.
    static QStringList takeMessages(QByteArray &buffer);

Q_SIGNALS:
    // One complete message (without its NUL), in the order received, raised
    // on a turn of the event loop after it arrived, and never while the one
    // before is still being handled.
    void messageReceived(const QString &message);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void deliver();

    QString m_socketPath;
    QString m_listenError;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_client = nullptr;
    QHash<QLocalSocket *, QByteArray> m_buffers;
    // Whole messages not handled yet, and whether one is being handled.
    QStringList m_waiting;
    bool m_delivering = false;
};
