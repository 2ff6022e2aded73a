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
// line reads "open_ms=T pss_kib=P rss_kib=M processes=N webengine_processes=W":
// the proportional and the resident memory summed over the program and every
// process below it, how many processes there are and how many of them are
// the web engine's.
#include "previewtiming.h"
#include "processtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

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
    const ProcessTree::Totals memory = ProcessTree::totals(ProcessTree::snapshot(program.processId()));
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    std::printf("program: preview and outline after %.0f ms; with its %d processes %lld KiB proportional, %lld KiB "
                "resident\n  %s\n",
                openMs, memory.processes, static_cast<long long>(memory.pssKib), static_cast<long long>(memory.rssKib),
                qPrintable(ProcessTree::describe(memory)));
    std::printf("open_ms=%.0f pss_kib=%lld rss_kib=%lld processes=%d webengine_processes=%d\n", openMs,
                static_cast<long long>(memory.pssKib), static_cast<long long>(memory.rssKib), memory.processes,
                memory.webEngineProcesses);
    return 0;
}
