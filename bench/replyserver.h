#pragma once

// What the benchmarks of a server's replies share: the server, on 127.0.0.1
// in a process of its own (the benchmark itself, started with
// "--serve NAME"), so that its writing costs the interface nothing and its
// buffers count in no figure; the measure of how long the interface thread is
// held; and the run over every reply, one line each.
#include "peakmemory.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "previewtiming.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace ReplyServer {

// The replies, by name: each makes the whole HTTP answer, headers included.
using Replies = QList<QPair<QByteArray, std::function<QByteArray()>>>;

// A JSON answer with `status`, its Content-Length given unless not
// `announced` (then the body ends with the connection).
inline QByteArray http(const QByteArray &body, int status = 200, bool announced = true)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
           + (announced ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray())
           + "Connection: close\r\n\r\n" + body;
}

struct Figures
{
    double holdMs = -1;  // the longest gap between two ticks of a 1 ms timer on the interface thread
    double peakMib = -1; // what the process adds to its memory at its peak
    QString shown;       // what the user was shown in the end
};

// Runs `work`, which returns what the user was shown, with the interface
// thread's timer ticking.
inline Figures measure(const std::function<QString()> &work)
{
    Figures figures;
    figures.peakMib = PeakMemory::addedPeakKib([&]() {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&]() {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start(1);
        figures.shown = work();
        tick.stop();
        figures.holdMs = longest / 1e6;
    }) / 1024.0;
    return figures;
}

// The server: answers every request with the reply `name` (a HEAD with
// status 200 and no body) and closes; prints its port.
inline int serve(int argc, char **argv, const Replies &replies, const QByteArray &name)
{
    QCoreApplication app(argc, argv);
    QByteArray response;
    for (const auto &[known, make] : replies) {
        if (known == name)
            response = make();
    }
    QTcpServer server;
    if (response.isEmpty() || !server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&response, socket]() {
                // The request's body is not awaited: only the answer counts.
                const QByteArray request = socket->readAll();
                if (socket->property("answered").toBool() || !request.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                socket->write(request.startsWith("HEAD ") ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                                           : response);
                socket->disconnectFromHost();
            });
        }
    });
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}

// For every reply, or those named in `arguments` after the program's name:
// starts its server, runs `measureOnce` against the server's port once to
// warm up and five times to count, and prints
// "name hold_ms=T worst_ms=W peak_mib=M  (shown)" with the medians and the
// worst hold. Returns 1 when a worst hold is over `goalMs`, 2 when a server
// did not start.
inline int measureEach(const Replies &replies, const QStringList &arguments, const std::function<Figures(quint16)> &measureOnce,
                       double goalMs)
{
    const int runs = 5;
    int status = 0;
    for (const auto &reply : replies) {
        const QByteArray &name = reply.first;
        if (arguments.size() > 1 && !arguments.contains(QString::fromLatin1(name)))
            continue;
        QProcess server;
        server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::fromLatin1(name)});
        if (!server.waitForReadyRead(60000)) {
            std::fprintf(stderr, "the server for %s did not start\n", name.constData());
            return 2;
        }
        const quint16 port = quint16(server.readLine().trimmed().toUInt());
        QList<double> holds, peaks;
        QString shown;
        for (int run = -1; run < runs; ++run) {
            const Figures figures = measureOnce(port);
            // What the run left (its windows, their web pages) goes before the next.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            pause(200);
            if (run < 0)
                continue;
            holds << figures.holdMs;
            peaks << figures.peakMib;
            shown = figures.shown;
        }
        server.kill();
        server.waitForFinished();
        const double worst = *std::max_element(holds.cbegin(), holds.cend());
        std::printf("%s hold_ms=%.1f worst_ms=%.1f peak_mib=%.1f  (%s)\n", name.constData(), median(holds), worst, median(peaks),
                    qPrintable(shown.left(70)));
        std::fflush(stdout);
        if (worst > goalMs)
            status = 1;
    }
    return status;
}

// The whole of such a benchmark, for its main(): started with "--serve NAME"
// it is the server; else it measures the replies named on its command line
// (all when none) in a home of its own, the program's pages at hand.
inline int run(int argc, char **argv, const Replies &replies, const std::function<Figures(quint16)> &measureOnce,
               double goalMs = 100)
{
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(argc, argv, replies, QByteArray(argv[2]));
    headlessWebEngine();
    QTemporaryDir home;
    useHome(home.path());
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: %s [reply name...]\n", qPrintable(QFileInfo(arguments.first()).fileName()));
        return 0;
    }
    return measureEach(replies, arguments, measureOnce, goalMs);
}

} // namespace ReplyServer
