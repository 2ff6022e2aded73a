#pragma once

// What a program costs with every process it started: the processes below a
// root process, their memory (the proportional set size, which shares each
// page among the processes that map it, and the resident size, which counts
// a shared page once per process) and their CPU time, from /proc. For the
// benchmarks that measure the program as a whole, web engine processes
// included.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace ProcessTree {

// One process of a tree.
struct Process
{
    qint64 pid = 0;
    // What the process is: "program" for the root; for the web engine's
    // helpers "zygote", "renderer", "gpu-utility" (a child of the zygote
    // without sandbox: the GPU process or a utility process) or the kind its
    // command line names; else the name of the executable.
    QString kind;
    qint64 pssKib = 0;
    qint64 rssKib = 0;
    // User and system time in clock ticks.
    qint64 cpuTicks = 0;
    // Whether it is one of the web engine's processes.
    bool isWebEngine = false;
};

namespace Detail {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the name, which may hold blanks and
// parentheses: state, ppid, ... (field 3 of the manual is index 0).
inline QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray text = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : text.mid(close + 2).split(' ');
}

// A "Name: <n> kB" line of a /proc file, in KiB; 0 when missing.
inline qint64 kibField(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

inline QList<QByteArray> arguments(qint64 pid)
{
    return readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
}

inline QByteArray typeArgument(const QList<QByteArray> &arguments)
{
    for (const QByteArray &argument : arguments) {
        if (argument.startsWith("--type="))
            return argument.mid(7);
    }
    return {};
}

// The web engine forks its renderers from a zygote (without renaming them),
// and its GPU and utility processes from a second zygote that runs without
// the zygote sandbox; a child of either keeps the zygote's command line.
// `type` is the process's own --type= argument.
inline QString kindOf(qint64 pid, qint64 parent, bool root, const QByteArray &type)
{
    if (root)
        return QStringLiteral("program");
    if (type == "zygote") {
        const QList<QByteArray> parentArguments = arguments(parent);
        if (typeArgument(parentArguments) == "zygote")
            return parentArguments.contains("--no-zygote-sandbox") ? QStringLiteral("gpu-utility") : QStringLiteral("renderer");
    }
    if (!type.isEmpty())
        return QString::fromLatin1(type);
    return QString::fromLocal8Bit(readFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
}

} // namespace Detail

// `root` and every process below it, root first; none for no process (the
// id of one that has ended), whose "children" would be every process there is.
inline QList<qint64> pids(qint64 root)
{
    if (root <= 0)
        return {};
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = Detail::statFields(pid);
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QList<qint64> tree{root};
    for (qsizetype index = 0; index < tree.size(); ++index)
        tree << children.values(tree.at(index));
    return tree;
}

// The processes of the tree below `root` with their memory and CPU time.
// Processes that end while they are read are left out.
inline QList<Process> snapshot(qint64 root)
{
    QList<Process> processes;
    for (qint64 pid : pids(root)) {
        const QList<QByteArray> fields = Detail::statFields(pid);
        if (fields.size() < 13)
            continue;
        const QByteArray rollup = Detail::readFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        const QByteArray type = Detail::typeArgument(Detail::arguments(pid));
        Process process;
        process.pid = pid;
        process.kind = Detail::kindOf(pid, fields.at(1).toLongLong(), pid == root, type);
        process.pssKib = Detail::kibField(rollup, "Pss:");
        process.rssKib = Detail::kibField(rollup, "Rss:");
        process.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        process.isWebEngine = !type.isEmpty();
        processes << process;
    }
    return processes;
}

// Sums over a snapshot.
struct Totals
{
    qint64 pssKib = 0;
    qint64 rssKib = 0;
    qint64 cpuTicks = 0;
    int processes = 0;
    // Processes of the web engine (those started with a --type= argument).
    int webEngineProcesses = 0;
    // PSS in KiB by kind, "renderer" summed over all renderers.
    QMap<QString, qint64> pssKibByKind;
    QMap<QString, int> countByKind;
};

inline Totals totals(const QList<Process> &processes)
{
    Totals sum;
    for (const Process &process : processes) {
        sum.pssKib += process.pssKib;
        sum.rssKib += process.rssKib;
        sum.cpuTicks += process.cpuTicks;
        ++sum.processes;
        if (process.isWebEngine)
            ++sum.webEngineProcesses;
        sum.pssKibByKind[process.kind] += process.pssKib;
        ++sum.countByKind[process.kind];
    }
    return sum;
}

// "program 120, renderer 2x 95, zygote 3x 12 MiB": PSS by kind.
inline QString describe(const Totals &sum)
{
    QStringList parts;
    for (auto it = sum.pssKibByKind.cbegin(); it != sum.pssKibByKind.cend(); ++it) {
        const int count = sum.countByKind.value(it.key());
        parts << QStringLiteral("%1 %2%3").arg(it.key(), count > 1 ? QStringLiteral("%1x ").arg(count) : QString())
                     .arg(double(it.value()) / 1024, 0, 'f', 0);
    }
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" MiB");
}

// The environment of a program run by a benchmark: a private home whose
// settings, data, cache and temporary files are its own.
inline QProcessEnvironment privateHome(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return environment;
}

// Ends every process of `tree` that still runs (the tree taken while it ran,
// so that helpers whose parent ended first are not missed).
inline void kill(const QList<qint64> &tree)
{
    for (qint64 pid : tree)
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace ProcessTree
