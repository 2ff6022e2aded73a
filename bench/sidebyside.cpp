// Marvolin and its peers ghostwriter and ReText side by side: each opens the
// same Markdown file on the same X display, in turns (the order changes from
// round to round, so that a busy machine weighs on all alike), and the run
// measures how long the program takes until it has finished and what its
// whole process tree holds then. ReText opens the file in its preview, as
// Marvolin does.
//
//   sidebyside [--runs N] [--display :N] [--trace] [--marvolin PATH] [--ghostwriter PATH] [--retext PATH]
//              [file.md ...]
//
// Without files: Node's fs.md (about 260 KB) and string_decoder.md (3.6 KB)
// from the nodejs documentation in /usr/share/doc/nodejs/api (Debian's
// nodejs-doc has them compressed: they are opened uncompressed from a
// temporary folder, as a user would open them). Without
// --display, an Xvfb of 1600x1000 is started on a free display and ended
// afterwards. bench/sidebyside installs what is missing and runs this.
//
// Finished: the screen shows no new frame and the process tree is idle, for
// three seconds on end; the time reported is when that quiet began, counted
// from the launch. The screen is taken with xwd every 250 ms; a frame is new
// when more than 100 pixels differ from the one before (a blinking text caret
// changes fewer). The tree is idle over an interval in which all its
// processes together used less than 12% of one core's time.
//
// Memory is taken at the end of the quiet: PSS (each shared page divided among
// the processes that map it, so the sum is what the tree costs) and RSS summed
// over the program and every process below it, the number of processes, and
// PSS by kind of process. Each run starts with a new home folder; the peers
// run with QTWEBENGINE_DISABLE_SANDBOX=1, as Marvolin does as root. Every line
// of a run carries the load average at its start.
#include "processtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kSampleMs = 250;
constexpr int kQuietMs = 3000;
constexpr double kBusyShare = 0.12;
constexpr qsizetype kNewFramePixels = 100;
constexpr int kGiveUpMs = 180000;

struct Program
{
    QString name;
    QString executable;
    // Given before the file.
    QStringList arguments;
};

struct RunResult
{
    bool finished = false;
    double finishedS = 0;
    ProcessTree::Totals memory;
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Takes the whole screen with xwd (as it writes it, header included), in the
// background while the caller samples the processes.
class ScreenShot
{
public:
    explicit ScreenShot(const QString &display)
    {
        m_xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"), display});
    }
    QByteArray take()
    {
        if (!m_xwd.waitForFinished(10000))
            m_xwd.kill();
        return m_xwd.readAllStandardOutput();
    }

private:
    QProcess m_xwd;
};

QByteArray screen(const QString &display)
{
    return ScreenShot(display).take();
}

qsizetype differingPixels(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return a.size() + b.size();
    const auto *x = reinterpret_cast<const quint32 *>(a.constData());
    const auto *y = reinterpret_cast<const quint32 *>(b.constData());
    qsizetype count = 0;
    for (qsizetype i = 0, n = a.size() / 4; i < n; ++i)
        count += x[i] != y[i];
    return count;
}

QProcessEnvironment environmentFor(const QString &home, const QString &display)
{
    QProcessEnvironment environment = ProcessTree::privateHome(home);
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    return environment;
}

// With --trace, every sample is printed: what changed on the screen and
// how much CPU time the tree used since the sample before.
bool trace = false;

RunResult runOnce(const Program &program, const QString &file, const QString &display)
{
    RunResult result;
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    QProcess process;
    process.setProcessEnvironment(environmentFor(home.path(), display));
    process.setWorkingDirectory(home.path());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    process.start(program.executable, QStringList(program.arguments) << file);
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(program.executable));
        return result;
    }
    // Read once: a process that has ended has no id any more.
    const qint64 pid = process.processId();
    QByteArray lastFrame = screen(display);
    qint64 lastTicks = 0;
    QHash<qint64, qint64> lastTicksOf;
    qint64 quietSince = 0;
    QList<qint64> tree;
    qint64 lastSample = clock.elapsed();
    const double ticksPerMs = ::sysconf(_SC_CLK_TCK) / 1000.0;
    while (clock.elapsed() < kGiveUpMs) {
        if (process.waitForFinished(int(std::max<qint64>(0, lastSample + kSampleMs - clock.elapsed())))) {
            std::printf("%s ended by itself after %.2f s\n", qPrintable(program.name), clock.elapsed() / 1000.0);
            break;
        }
        if (process.state() != QProcess::Running)
            break;
        // The screen is taken while the processes are read; each sample is
        // as long as the slower of the two takes, at least kSampleMs.
        const qint64 now = clock.elapsed();
        ScreenShot shot(display);
        const QList<ProcessTree::Process> processes = ProcessTree::snapshot(pid);
        const ProcessTree::Totals sum = ProcessTree::totals(processes);
        const QByteArray frame = shot.take();
        const qsizetype changed = differingPixels(frame, lastFrame);
        const bool newFrame = changed > kNewFramePixels;
        const double allowedTicks = kBusyShare * double(now - lastSample) * ticksPerMs;
        const bool busy = double(sum.cpuTicks - lastTicks) > allowedTicks;
        if (trace) {
            QStringList busiest;
            for (const ProcessTree::Process &p : processes) {
                const qint64 used = p.cpuTicks - lastTicksOf.value(p.pid);
                if (used > 0)
                    busiest << QStringLiteral("%1 %2").arg(p.kind).arg(used);
                lastTicksOf[p.pid] = p.cpuTicks;
            }
            std::printf("  %6.2f s: %lld pixels changed, %lld ticks (%s)\n", now / 1000.0, static_cast<long long>(changed),
                        static_cast<long long>(sum.cpuTicks - lastTicks), qPrintable(busiest.join(QStringLiteral(", "))));
        }
        lastSample = now;
        lastFrame = frame;
        lastTicks = sum.cpuTicks;
        if (newFrame || busy) {
            quietSince = now;
            continue;
        }
        if (now - quietSince >= kQuietMs) {
            tree = ProcessTree::pids(pid);
            result.memory = ProcessTree::totals(ProcessTree::snapshot(pid));
            result.finished = true;
            result.finishedS = quietSince / 1000.0;
            break;
        }
    }
    if (tree.isEmpty())
        tree = ProcessTree::pids(pid);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Helpers that outlive the program would weigh on the next run.
    ProcessTree::kill(tree.mid(1));
    QThread::msleep(1000);
    return result;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// A display number with no X server, from :90 on.
QString freeDisplay()
{
    for (int number = 90; number < 200; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

// Node's documentation file `name`, uncompressed into `folder` when only its
// compressed form is installed; the installed path, which the check for
// missing files then reports, when neither is there or it cannot be
// uncompressed.
QString nodeDocument(const QString &name, const QTemporaryDir &folder)
{
    const QString installed = QStringLiteral("/usr/share/doc/nodejs/api/") + name;
    if (QFileInfo::exists(installed) || !QFileInfo::exists(installed + QStringLiteral(".gz")) || !folder.isValid())
        return installed;
    const QString uncompressed = QDir(folder.path()).filePath(name);
    QProcess gzip;
    gzip.setStandardOutputFile(uncompressed);
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed + QStringLiteral(".gz")});
    if (!gzip.waitForFinished(60000) || gzip.exitStatus() != QProcess::NormalExit || gzip.exitCode() != 0)
        return installed;
    return uncompressed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: sidebyside [--runs N] [--display :N] [--trace] [--marvolin PATH] [--ghostwriter PATH] "
                    "[--retext PATH] [file.md ...]\n");
        return 0;
    }
    int runs = 3;
    QString display;
    Program marvolin{QStringLiteral("marvolin"), QDir(app.applicationDirPath()).filePath(QStringLiteral("../marvolin"))};
    Program ghostwriter{QStringLiteral("ghostwriter"), QStringLiteral("/usr/bin/ghostwriter")};
    Program retext{QStringLiteral("retext"), QStringLiteral("/usr/bin/retext"), {QStringLiteral("--preview")}};
    QStringList files;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--runs") && !arguments.isEmpty())
            runs = std::max(1, arguments.takeFirst().toInt());
        else if (argument == QLatin1String("--display") && !arguments.isEmpty())
            display = arguments.takeFirst();
        else if (argument == QLatin1String("--marvolin") && !arguments.isEmpty())
            marvolin.executable = arguments.takeFirst();
        else if (argument == QLatin1String("--trace"))
            trace = true;
        else if (argument == QLatin1String("--ghostwriter") && !arguments.isEmpty())
            ghostwriter.executable = arguments.takeFirst();
        else if (argument == QLatin1String("--retext") && !arguments.isEmpty())
            retext.executable = arguments.takeFirst();
        else
            files << QFileInfo(argument).absoluteFilePath();
    }
    QTemporaryDir documentation;
    if (files.isEmpty())
        files << nodeDocument(QStringLiteral("fs.md"), documentation)
              << nodeDocument(QStringLiteral("string_decoder.md"), documentation);
    const QStringList needed = QStringList(files) << marvolin.executable << ghostwriter.executable << retext.executable;
    for (const QString &path : needed) {
        if (!QFileInfo::exists(path)) {
            std::printf("sidebyside: %s is missing; bench/sidebyside installs ghostwriter, retext, xvfb, x11-apps "
                        "and the nodejs documentation\n", qPrintable(path));
            return 0;
        }
    }

    QProcess xvfb;
    if (display.isEmpty()) {
        display = freeDisplay();
        xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(10000)) {
            std::printf("sidebyside: Xvfb could not start; bench/sidebyside installs it\n");
            return 0;
        }
        QElapsedTimer waiting;
        waiting.start();
        while (screen(display).isEmpty() && waiting.elapsed() < 20000)
            QThread::msleep(200);
    }
    std::printf("display %s; %d runs each; finished = no new frame and an idle process tree for %d s\n",
                qPrintable(display), runs, kQuietMs / 1000);

    const QList<Program> programs{marvolin, ghostwriter, retext};
    QMap<QString, QList<RunResult>> results;
    for (int run = 0; run < runs; ++run) {
        for (const QString &file : std::as_const(files)) {
            // Each program goes first in turn, and the others follow in
            // either order.
            QList<Program> order = programs;
            std::rotate(order.begin(), order.begin() + run % order.size(), order.end());
            if ((run / order.size()) % 2)
                std::reverse(order.begin() + 1, order.end());
            for (const Program &program : std::as_const(order)) {
                const QString load = loadAverage();
                const RunResult result = runOnce(program, file, display);
                results[QFileInfo(file).fileName() + QLatin1Char('\t') + program.name] << result;
                const ProcessTree::Totals &m = result.memory;
                if (result.finished) {
                    std::printf("run %d %s %s: finished %.2f s, PSS %.0f MiB, RSS %.0f MiB, %d processes (%d web engine); "
                                "load %s\n    %s\n",
                                run + 1, qPrintable(QFileInfo(file).fileName()), qPrintable(program.name),
                                result.finishedS, m.pssKib / 1024.0, m.rssKib / 1024.0, m.processes, m.webEngineProcesses,
                                qPrintable(load), qPrintable(ProcessTree::describe(m)));
                } else {
                    std::printf("run %d %s %s: not finished within %d s; load %s\n", run + 1,
                                qPrintable(QFileInfo(file).fileName()), qPrintable(program.name), kGiveUpMs / 1000,
                                qPrintable(load));
                }
                std::fflush(stdout);
            }
        }
    }

    std::printf("medians (load now %s):\n", qPrintable(loadAverage()));
    for (const QString &file : std::as_const(files)) {
        const QString name = QFileInfo(file).fileName();
        QMap<QString, double> time, pss, rss;
        for (const Program &program : programs) {
            QList<double> times, psses, rsses;
            for (const RunResult &result : results.value(name + QLatin1Char('\t') + program.name)) {
                if (!result.finished)
                    continue;
                times << result.finishedS;
                psses << result.memory.pssKib / 1024.0;
                rsses << result.memory.rssKib / 1024.0;
            }
            time[program.name] = median(times);
            pss[program.name] = median(psses);
            rss[program.name] = median(rsses);
            std::printf("  %s %s: finished_s=%.2f pss_mib=%.0f rss_mib=%.0f (%lld of %d runs finished)\n",
                        qPrintable(name), qPrintable(program.name), time[program.name], pss[program.name],
                        rss[program.name], static_cast<long long>(times.size()), runs);
        }
        for (const Program &peer : {ghostwriter, retext}) {
            if (time.value(peer.name) > 0 && pss.value(peer.name) > 0) {
                std::printf("  %s marvolin/%s: time %.2f, PSS %.2f, RSS %.2f\n", qPrintable(name), qPrintable(peer.name),
                            time[marvolin.name] / time[peer.name], pss[marvolin.name] / pss[peer.name],
                            rss[marvolin.name] / rss[peer.name]);
            }
        }
    }
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    return 0;
}
