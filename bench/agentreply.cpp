// How long a chat service's reply holds the interface thread in the agent
// window, from the reply's arrival until the chat shows its outcome: a
// normal answer, a 3.5 MB answer (below the agent's limit), a 3.5 MB rewrite
// of the document, and replies of 50 MB (an answer and a refusal), which are
// cut off. The service runs on 127.0.0.1 in a process of its own (this
// program, started with "--serve NAME"), so that its writing costs the
// interface nothing and its buffers count in no figure.
//
// The hold is the longest gap between two ticks of a 1 ms timer on the
// interface thread while the request runs; the peak is what the process
// adds to its memory at its peak. Each figure is the median of five runs.
// One line per reply: "name hold_ms=T peak_mib=M".
#include "agent/agentdocument.h"
#include "agent/chatviewer.h"
#include "agent/documentagent.h"
#include "agent/windowagent.h"
#include "peakmemory.h"
#include "platform/pagescheme.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"
#include "previewtiming.h"
#include "ui/foundation/coloredbutton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const int runs = 5;

class Document : public AgentDocument
{
public:
    QString SourceCode() const override { return text; }
    void setSourceCode(const QString &replacement) override { text = replacement; }
    AgentConversation AgentHistory() const override { return conversation; }
    void setAgentHistory(AgentConversation history) override { conversation = std::move(history); }
    QString fileName() const override { return QStringLiteral("bench.md"); }

    QString text = QStringLiteral("# Bench\n\nA short document.");
    AgentConversation conversation;
};

QByteArray http(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray answer(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    return http(200, QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
                         .toJson(QJsonDocument::Compact));
}

const qsizetype large = 3584 * 1024;
const qsizetype huge = 50 * 1024 * 1024;

// The replies measured, by name.
const QList<QPair<QByteArray, std::function<QByteArray()>>> &replies()
{
    static const QList<QPair<QByteArray, std::function<QByteArray()>>> all{
        {"normal", []() { return answer(QStringLiteral("It is a **short** note about benchmarks.\n\n- one\n- two")); }},
        {"answer_3.5MB", []() { return answer(QString(large, QLatin1Char('a'))); }},
        {"rewrite_3.5MB", []() {
             return answer(QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n") + QString(large, QLatin1Char('r')) + QStringLiteral("\n```"));
         }},
        {"answer_50MB", []() { return answer(QString(huge, QLatin1Char('h'))); }},
        {"refusal_50MB", []() { return http(500, QByteArray(huge, 'e')); }},
    };
    return all;
}

// The service: answers every request with the reply `name`; prints its port.
int serve(int argc, char **argv, const QByteArray &name)
{
    QCoreApplication app(argc, argv);
    QByteArray response;
    for (const auto &[known, make] : replies()) {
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
                if (!socket->property("answered").toBool() && socket->readAll().contains("\r\n\r\n")) {
                    socket->setProperty("answered", true);
                    socket->write(response);
                    socket->disconnectFromHost();
                }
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
    QString shown;
};

// One instruction in a new agent window against the service on `port`.
Figures measure(quint16 port)
{
    Figures figures;
    {
        Document document;
        QPointer<windowAgent> window = new windowAgent(&document);
        window->show();
        QEventLoop ready;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &ready, [&]() {
            if (window->cButtonSend()->isEnabled() && window->history()->executeJavaScriptSync(
                    QStringLiteral("document.querySelectorAll('.message-container').length"), 10000).toInt() == 1)
                ready.quit();
        });
        poll.start(50);
        ready.exec();
        poll.stop();
        window->agent()->EndpointURL = QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port);
        window->agent()->APIKey = QStringLiteral("sk-bench");
        window->agent()->Timeout = 120;

        const auto outcome = QStringLiteral(
            "(function() { const all = document.querySelectorAll('.message-container'); return all.length < 3 ? ''"
            " : all[all.length - 1].className + ': ' + all[all.length - 1].textContent.slice(0, 80); })()");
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
            QEventLoop done;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &done, [&]() {
                if (window->cButtonSend()->Text() == QLatin1String("Send"))
                    done.quit();
            });
            clock.start();
            tick.start(1);
            window->prompt()->setPlainText(QStringLiteral("Improve it"));
            window->buttonOK()->click();
            watch.start(5);
            done.exec();
            // The chat's line arrives a moment after the outcome.
            while (figures.shown.isEmpty()) {
                figures.shown = window->history()->executeJavaScriptSync(outcome, 60000).toString();
                pause(10);
            }
            tick.stop();
            figures.holdMs = longest / 1e6;
        }) / 1024.0;
        window->close();
    }
    // The window goes at once, its web page with it.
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
        std::printf("usage: agentreply [reply name...]\n");
        return 0;
    }

    int status = 0;
    for (const auto &reply : replies()) {
        const QByteArray &name = reply.first;
        if (arguments.size() > 1 && !arguments.contains(QString::fromLatin1(name)))
            continue;
        QProcess service;
        service.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::fromLatin1(name)});
        if (!service.waitForReadyRead(60000)) {
            std::fprintf(stderr, "the service for %s did not start\n", name.constData());
            return 2;
        }
        const quint16 port = quint16(service.readLine().trimmed().toUInt());
        QList<double> holds, peaks;
        QString shown;
        for (int run = 0; run < runs; ++run) {
            const Figures figures = measure(port);
            holds << figures.holdMs;
            peaks << figures.peakMib;
            shown = figures.shown;
        }
        service.kill();
        service.waitForFinished();
        std::printf("%s hold_ms=%.1f peak_mib=%.1f  (%s)\n", name.constData(), median(holds), median(peaks),
                    qPrintable(shown.left(60)));
        std::fflush(stdout);
        if (median(holds) > 100)
            status = 1;
    }
    return status;
}
