/*
 * Accepts loopback connections, gathers each socket's bytes until one whole request can be parsed,
 * records and announces it, then sends what the matching handler returns. Reading, handlers and
 * delayed answers all run from the event loop of the server's thread, so a client that blocks that
 * thread while waiting gets no answer. Routes and the fallback are looked up per request, so they
 * can be changed between requests.
 */
#include "testhttpserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Parses one complete request out of `buffer`; returns false while incomplete.
bool parseRequest(const QByteArray &buffer, TestHttpServer::Request &request)
{
    // Each call parses from the start of the buffer, so `request` may be partly filled when the
    // result is false and counts only when it is true.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype question = target.indexOf('?');
    // The target is split at "?" before decoding, so an encoded %3F stays in the path.
    // "/a%20b?x=1%202" gives the path "/a b" and the query "x=1%202".
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing length counts as 0. With the blank line found at offset 50 and a length of 10, the
    // request is complete at 64 bytes.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    return true;
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    m_fallback = [](const Request &) { return text("not found", "text/plain", 404); };
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // port() tells which one it was.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("TestHttpServer: cannot listen on 127.0.0.1");
}

void TestHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.append({{method, path}, std::move(handler)});
}

void TestHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

quint16 TestHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl TestHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

TestHttpServer::Response TestHttpServer::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A request may arrive in several pieces, so the buffer is shared with the lambda and
        // lives as long as the connection to readyRead.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            Request request;
            if (!parseRequest(*buffer, request))
                return;
            buffer->clear();
            // Recorded before the signal and the answer, so a slot or handler already finds this
            // request in requests().
            m_requests.append(request);
            Q_EMIT requestReceived(request);
            answer(socket, request);
        });
    }
}

void TestHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // Working on a copy lets a handler call route() or setFallback() without destroying the
    // function that is running.
    Handler handler = m_fallback;
    // The first match in order of registration wins, so a "*" route hides a later one for the same
    // path.
    for (const auto &route : m_routes) {
        if ((route.first.first == "*" || route.first.first == request.method) && route.first.second == request.path) {
            handler = route.second;
            break;
        }
    }
    const Response response = handler(request);
    // Checked first, so noAnswer overrides both the delay and dropConnection.
    if (response.noAnswer)
        return;
    // The client may hang up during the delay and the socket is then deleted; the guarded pointer
    // turns null and the answer is dropped.
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response, method = request.method]() {
        if (!guarded)
            return;
        if (response.dropConnection) {
            guarded->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonFor(response.status) + "\r\n";
        bool hasLength = false;
        for (const auto &header : response.headers) {
            out += header.first + ": " + header.second + "\r\n";
            hasLength = hasLength || header.first.toLower() == "content-length";
        }
        // A length given by the handler is kept, even with noLength. HEAD still announces the size
        // of the body it leaves out: 9 for "not found".
        if (!hasLength && !response.noLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (method != "HEAD")
            out += response.body;
        guarded->write(out);
        // disconnectFromHost() first sends what is still waiting to be written, unlike abort()
        // above, which discards it.
        if (!response.keepOpen)
            guarded->disconnectFromHost();
    };
    // With `this` as context, a pending answer is cancelled when the server is destroyed.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}
