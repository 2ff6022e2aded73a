// How long an update feed holds the interface thread, from the check until
// the run has ended: a normal feed, one of exactly 1 MB (the most that is
// read), and hostile feeds of 100 MB: many entries of other programs with
// and without a Content-Length, and one long text. The feed server runs on
// 127.0.0.1 in a process of its own (replyserver.h).
//
// The hold is the longest gap between two ticks of a 1 ms timer on the
// interface thread while the run lasts (the check's one-second probe runs an
// event loop of its own, which ticks too); the peak is what the process adds
// to its memory at its peak. Each figure is the median of five runs after a
// warm-up run (the first updater starts the web engine), the hold's worst run
// beside it. One line per feed:
// "name hold_ms=T worst_ms=W peak_mib=M  (what the user was told)".
#include "platform/dialogs.h"
#include "replyserver.h"
#include "windows/korvantiupdater.h"

#include <QImage>

namespace {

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

// The feeds measured, by name.
const ReplyServer::Replies &feeds()
{
    static const ReplyServer::Replies all{
        {"normal", []() { return ReplyServer::http(manyEntries(2000)); }},
        {"feed_1MB", []() { return ReplyServer::http(manyEntries(megabyte)); }},
        {"entries_100MB", []() { return ReplyServer::http(manyEntries(100 * megabyte)); }},
        {"entries_100MB_unannounced", []() { return ReplyServer::http(manyEntries(100 * megabyte), 200, false); }},
        {"text_100MB", []() { return ReplyServer::http("{\"" + bundle + "\": {\"versionString\": \"" + QByteArray(100 * megabyte, 'v') + "\"}}"); }},
    };
    return all;
}

// One check against the feed server on `port`, until its run has ended.
ReplyServer::Figures measure(quint16 port)
{
    QString told;
    Dialogs::setResponder({[&told](const Dialogs::Message &message) {
                               told = message.message;
                               return Dialogs::Button::Action;
                           },
                           {}, {}, {}, {}});
    const QString address = QStringLiteral("http://127.0.0.1:%1/updater/versions.json").arg(port);
    const ReplyServer::Figures figures = ReplyServer::measure([&]() {
        KorvantiUpdater::Check(QString::fromLatin1(bundle), address, false, {});
        QEventLoop done;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &done, [&]() {
            if (!KorvantiUpdater::instance())
                done.quit();
        });
        watch.start(5);
        done.exec();
        return told;
    });
    Dialogs::clearResponder();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    return ReplyServer::run(argc, argv, feeds(), measure);
}
