// How long a chat service's reply holds the interface thread in the agent
// window, from the reply's arrival until the chat shows its outcome: a
// normal answer, a 3.5 MB answer (below the agent's limit), a 3.5 MB rewrite
// of the document, and replies of 50 MB (an answer and a refusal), which are
// cut off. The service runs on 127.0.0.1 in a process of its own
// (replyserver.h).
//
// The hold is the longest gap between two ticks of a 1 ms timer on the
// interface thread while the request runs; the peak is what the process
// adds to its memory at its peak. Each figure is the median of five runs
// after a warm-up run, the hold's worst run beside it. One line per reply:
// "name hold_ms=T worst_ms=W peak_mib=M  (what the chat shows)".
#include "agent/agentdocument.h"
#include "agent/chatviewer.h"
#include "agent/documentagent.h"
#include "agent/windowagent.h"
#include "platform/settingsprovider.h"
#include "replyserver.h"
#include "ui/foundation/coloredbutton.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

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

QByteArray answer(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    return ReplyServer::http(QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
                         .toJson(QJsonDocument::Compact));
}

const qsizetype large = 3584 * 1024;
const qsizetype huge = 50 * 1024 * 1024;

// The replies measured, by name.
const ReplyServer::Replies &replies()
{
    static const ReplyServer::Replies all{
        {"normal", []() { return answer(QStringLiteral("It is a **short** note about benchmarks.\n\n- one\n- two")); }},
        {"answer_3.5MB", []() { return answer(QString(large, QLatin1Char('a'))); }},
        {"rewrite_3.5MB", []() {
             return answer(QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n") + QString(large, QLatin1Char('r')) + QStringLiteral("\n```"));
         }},
        {"answer_50MB", []() { return answer(QString(huge, QLatin1Char('h'))); }},
        {"refusal_50MB", []() { return ReplyServer::http(QByteArray(huge, 'e'), 500); }},
    };
    return all;
}

// One instruction in a new agent window against the service on `port`.
ReplyServer::Figures measure(quint16 port)
{
    ReplyServer::Figures figures;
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
        figures = ReplyServer::measure([&]() {
            QEventLoop done;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &done, [&]() {
                if (window->cButtonSend()->Text() == QLatin1String("Send"))
                    done.quit();
            });
            window->prompt()->setPlainText(QStringLiteral("Improve it"));
            window->buttonOK()->click();
            watch.start(5);
            done.exec();
            // The chat's line arrives a moment after the outcome.
            QString shown;
            while (shown.isEmpty()) {
                shown = window->history()->executeJavaScriptSync(outcome, 60000).toString();
                pause(10);
            }
            return shown;
        });
        window->close();
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    return ReplyServer::run(argc, argv, replies(), measure);
}
