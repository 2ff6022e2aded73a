#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for testing the network clients. It
// answers each request from a handler chosen by method and path and records
// every request it saw. One request per connection; the connection closes
// after the answer.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QString path;  // without the query
        QString query; // after "?", still encoded
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;          // wait this long before answering
        bool noAnswer = false;    // keep the connection open and never answer
        bool dropConnection = false; // close without answering
        bool noLength = false;    // send no Content-Length: the body ends when the connection does
        bool keepOpen = false;    // after the answer, keep the connection open
    };

    using Handler = std::function<Response(const Request &)>;

    explicit TestHttpServer(QObject *parent = nullptr);

    // Answers `method` ("GET", "POST", "HEAD" or "*" for any) on `path`.
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Answers everything no route takes; by default 404.
    void setFallback(Handler handler);

    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;
    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    static Response text(const QByteArray &body, const QByteArray &contentType = "text/plain", int status = 200);

Q_SIGNALS:
    void requestReceived(const TestHttpServer::Request &request);

private:
    void onNewConnection();
    void answer(class QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QList<QPair<QPair<QByteArray, QString>, Handler>> m_routes;
    Handler m_fallback;
    QList<Request> m_requests;
};
