// How long the real program takes from launch until a large document shows
// its rendered preview and its outline, and how much memory the program and
// its web engine processes hold at that moment.
//
//   mainwindow [file.md]   a Markdown file; without one, the built-in
//                          document of about 250 KB
//
// The program starts with a private home, as a first instance, with the file
// on its command line; it reports when the outline is filled through its
// "marvolin.timing" log category. For comparison the run also starts the
// preview benchmark on the same document: its cold first rendering (the
// warm-up run, which starts the web engine) and its warm median. The last
// line reads "open_ms=T rss_kib=M".
#include "previewtiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// The resident memory, in KiB, of `root` and every process below it.
qint64 treeResidentKib(qint64 root)
{
    QMap<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1)
            parents.insert(pid, after.at(1).toLongLong());
    }
    QList<qint64> tree{root};
    for (qsizetype index = 0; index < tree.size(); ++index) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree.at(index))
                tree << it.key();
        }
    }
    qint64 total = 0;
    for (qint64 pid : std::as_const(tree)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
        if (match.hasMatch())
            total += match.captured(1).toLongLong();
    }
    return total;
}

QProcessEnvironment privateEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("marvolin.timing.info=true"));
    return environment;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: mainwindow [file.md]\n");
        return 0;
    }
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    QString document = arguments.size() > 1 ? QFileInfo(arguments.at(1)).absoluteFilePath() : QString();
    if (document.isEmpty()) {
        document = QDir(home.path()).filePath(QStringLiteral("reference.md"));
        QFile out(document);
        if (!out.open(QIODevice::WriteOnly) || out.write(builtInDocument().toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(document));
            return 2;
        }
    }
    std::printf("document: %s, %lld bytes\n", qPrintable(document), static_cast<long long>(QFileInfo(document).size()));
    const QString built = QDir(app.applicationDirPath()).filePath(QStringLiteral(".."));

    // The bare preview on the same document, for comparison.
    QProcess preview;
    preview.setProcessEnvironment(privateEnvironment(home.path()));
    preview.start(QDir(built).filePath(QStringLiteral("bench/preview")), {document});
    preview.waitForFinished(600000);
    const QString previewOutput = QString::fromUtf8(preview.readAllStandardOutput());
    const QRegularExpressionMatch cold =
        QRegularExpression(QStringLiteral("run 0: first ([0-9.]+) ms")).match(previewOutput);
    const QRegularExpressionMatch warm = QRegularExpression(QStringLiteral("first_ms=([0-9]+)")).match(previewOutput);
    std::printf("bare preview: first rendering %s ms cold (engine starting), %s ms warm (median)\n",
                cold.hasMatch() ? qPrintable(cold.captured(1)) : "?", warm.hasMatch() ? qPrintable(warm.captured(1)) : "?");

    QProcess program;
    program.setProcessEnvironment(privateEnvironment(home.path()));
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    program.start(QDir(built).filePath(QStringLiteral("marvolin")), {document});
    double openMs = -1;
    QByteArray log;
    while (timer.elapsed() < 120000 && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        log += program.readAllStandardError();
        if (log.contains("outline filled")) {
            openMs = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (openMs < 0) {
        std::fprintf(stderr, "the outline was not filled within two minutes\n%s\n", log.constData());
        program.kill();
        program.waitForFinished();
        return 1;
    }
    const qint64 rss = treeResidentKib(program.processId());
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    std::printf("program: preview and outline after %.0f ms, %lld KiB resident with its web engine processes\n", openMs,
                static_cast<long long>(rss));
    std::printf("open_ms=%.0f rss_kib=%lld\n", openMs, static_cast<long long>(rss));
    return 0;
}
