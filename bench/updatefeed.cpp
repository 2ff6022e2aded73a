// How long an update feed holds the interface thread, from the check until
// the run has ended: a normal feed, one of exactly 1 MB (the most that is
// read), and hostile feeds of 100 MB: many entries of other programs with
// and without a Content-Length, and one long text. The feed server runs on
// 127.0.0.1 in a process of its own (this program, started with
// "--serve NAME"), so that its writing costs the interface nothing and its
// buffers count in no figure.
//
// The hold is the longest gap between two ticks of a 1 ms timer on the
// interface thread while the run lasts (the check's one-second probe runs an
// event loop of its own, which ticks too); the peak is what the process adds
// to its memory at its peak. Each figure is the median of five runs after a
// warm-up run (the first updater starts the web engine), the hold's worst run
// beside it. One line per feed:
// "name hold_ms=T worst_ms=W peak_mib=M  (what the user was told)".
#include "peakmemory.h"
#include "platform/dialogs.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "previewtiming.h"
#include "windows/korvantiupdater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const int runs = 5;
const QByteArray bundle = "com.korvantivuduravuzozezo.marvolin";
const qsizetype megabyte = 1024 * 1024;

// A feed of about `bytes` listing other programs, then this one at build 1,
// padded with spaces to exactly `bytes` where it came out shorter.
QByteArray manyEntries(qsizetype bytes)
{
    QByteArray feed = "{";
    const QByteArray own = "\"" + bundle + "\": {\"buildNumber\": 1, \"platforms\": {}}}";
    for (int n = 0; feed.size() + 200 + own.size() < bytes; ++n) {
        feed += "\"com.example.program" + QByteArray::number(n) + "\": {\"buildNumber\": " + QByteArray::number(n)
                + ", \"versionString\": \"1." + QByteArray::number(n) + "\", \"platforms\": {\"linux\": "
                  "{\"url\": \"https://example.com/p.deb\", \"digest\": \"0123456789abcdef0123456789abcdef\"}}}, ";
    }
    feed += own;
    if (feed.size() < bytes)
        feed.insert(1, QByteArray(bytes - feed.size(), ' '));
    return feed;
}

QByteArray http(const QByteArray &body, bool announced)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
           + (announced ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray())
           + "Connection: close\r\n\r\n" + body;
}

// The feeds measured, by name.
const QList<QPair<QByteArray, std::function<QByteArray()>>> &feeds()
{
    static const QList<QPair<QByteArray, std::function<QByteArray()>>> all{
        {"normal", []() { return http(manyEntries(2000), true); }},
        {"feed_1MB", []() { return http(manyEntries(megabyte), true); }},
        {"entries_100MB", []() { return http(manyEntries(100 * megabyte), true); }},
        {"entries_100MB_unannounced", []() { return http(manyEntries(100 * megabyte), false); }},
        {"text_100MB", []() { return http("{\"" + bundle + "\": {\"versionString\": \"" + QByteArray(100 * megabyte, 'v') + "\"}}", true); }},
    };
    return all;
}

// The feed server: answers a HEAD with 200 and every GET with the feed
// `name`; prints its port.
int serve(int argc, char **argv, const QByteArray &name)
{
    QCoreApplication app(argc, argv);
    QByteArray response;
    for (const auto &[known, make] : feeds()) {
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
                const QByteArray request = socket->readAll();
                if (socket->property("answered").toBool() || !request.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                socket->write(request.startsWith("HEAD") ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                                         : response);
                socket->disconnectFromHost();
            });
        }
    });
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}

struct Figures
{
    double holdMs = -1;
    double peakMib = -1;
    QString told;
};

// One check against the feed server on `port`, until its run has ended.
Figures measure(quint16 port)
{
    Figures figures;
    Dialogs::setResponder({[&figures](const Dialogs::Message &message) {
                               figures.told = message.message;
                               return Dialogs::Button::Action;
                           },
                           {}, {}, {}, {}});
    const QString address = QStringLiteral("http://127.0.0.1:%1/updater/versions.json").arg(port);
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
        KorvantiUpdater::Check(QString::fromLatin1(bundle), address, false, QImage());
        QEventLoop done;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &done, [&]() {
            if (!KorvantiUpdater::instance())
                done.quit();
        });
        watch.start(5);
        done.exec();
        tick.stop();
        figures.holdMs = longest / 1e6;
    }) / 1024.0;
    Dialogs::clearResponder();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pause(200);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(argc, argv, QByteArray(argv[2]));
    headlessWebEngine();
    QTemporaryDir home;
    useHome(home.path());
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: updatefeed [feed name...]\n");
        return 0;
    }

    int status = 0;
    for (const auto &feed : feeds()) {
        const QByteArray &name = feed.first;
        if (arguments.size() > 1 && !arguments.contains(QString::fromLatin1(name)))
            continue;
        QProcess server;
        server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::fromLatin1(name)});
        if (!server.waitForReadyRead(60000)) {
            std::fprintf(stderr, "the feed server for %s did not start\n", name.constData());
            return 2;
        }
        const quint16 port = quint16(server.readLine().trimmed().toUInt());
        QList<double> holds, peaks;
        QString told;
        measure(port);
        for (int run = 0; run < runs; ++run) {
            const Figures figures = measure(port);
            holds << figures.holdMs;
            peaks << figures.peakMib;
            told = figures.told;
        }
        server.kill();
        server.waitForFinished();
        const double worst = *std::max_element(holds.cbegin(), holds.cend());
        std::printf("%s hold_ms=%.1f worst_ms=%.1f peak_mib=%.1f  (%s)\n", name.constData(), median(holds), worst,
                    median(peaks), qPrintable(told));
        std::fflush(stdout);
        if (worst > 100)
            status = 1;
    }
    return status;
}
