#pragma once

// What the preview benchmarks share: a headless web engine, their own large
// Markdown document and the ways they wait for and sum up a rendering.
#include "preview/markdownviewer.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Before the application object: the web engine runs without its sandbox
// as root, and without a display unless one was named.
inline void headlessWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Before the application object: settings, page files and whatever else the
// program keeps stay in `home`, a home of the run's own.
inline void useHome(const QString &home)
{
    const QDir folder(home);
    const QList<QPair<const char *, const char *>> places{
        {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"}, {"TMPDIR", "tmp"}};
    qputenv("HOME", QFile::encodeName(home));
    for (const auto &[variable, place] : places) {
        folder.mkpath(QLatin1String(place));
        qputenv(variable, QFile::encodeName(folder.filePath(QLatin1String(place))));
    }
}

// About `bytes` (250 KB unless told) of sections, lists, code blocks, tables
// and links, like a long API reference.
inline QString builtInDocument(qsizetype bytes = 250 * 1024)
{
    QString text;
    QTextStream out(&text);
    out << "# Storage API reference\n\nThe storage module reads and writes files, folders and streams.\n\n";
    for (int section = 1; text.size() < bytes; ++section) {
        out << "## storage.operation" << section << "(path[, options], callback)\n\n";
        out << "* `path` {string|Buffer|URL} The file to work on. See [paths](#paths) and "
               "[the guide](guide/section-" << section << ".md).\n"
               "* `options` {Object}\n  * `encoding` {string|null} **Default:** `'utf8'`\n"
               "  * `flag` {string} See [support of file system flags][]. **Default:** `'r'`.\n"
               "* `callback` {Function}\n  * `err` {Error}\n\n";
        out << "Asynchronously works on the file at `path`. The callback gets two arguments, `(err, result)`, "
               "where *result* holds what the operation produced. When `options` is a string it names the "
               "encoding. Calling it on a folder fails with `EISDIR` on most platforms.\n\n";
        out << "```js\nimport { operation" << section << " } from 'node:storage';\n\n"
               "operation" << section << "('/etc/passwd', { encoding: 'utf8' }, (err, data) => {\n"
               "  if (err) throw err;\n  for (const line of data.split('\\n'))\n    console.log(line.length, line);\n});\n```\n\n";
        out << "### Flags of operation" << section << "\n\n| Flag | Meaning | Since |\n|:-----|:-------:|------:|\n";
        for (int row = 0; row < 4; ++row)
            out << "| `" << "rwax"[row] << "` | Opens the file for " << (row % 2 ? "writing" : "reading") << " | v" << row + 1 << ".0 |\n";
        out << "\n> **Note:** the flags ignore letter case on some platforms. Compare the\n> results of "
               "[operation" << section + 1 << "](#storageoperation" << section + 1 << "path-options-callback).\n\n";
    }
    return text;
}

// A script that tells whether the page shows what is in view: it has settled
// and no block waits there.
inline const QString shownInView = QStringLiteral(
    "window.marvolinPreview.settled() && Array.from(document.querySelectorAll('#content > [aria-hidden]')).every(stand => {"
    "  const box = stand.getBoundingClientRect(); return box.bottom <= 0 || box.top >= window.innerHeight; })");

// The Markdown file a benchmark measures: `given`, or else the built-in
// document of `kilobytes` written into the folder `home`; empty, and said so,
// when it cannot be written.
inline QString documentFile(const QString &given, const QString &home, qsizetype kilobytes)
{
    if (!given.isEmpty())
        return given;
    const QString path = QDir(home).filePath(QStringLiteral("reference.md"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(builtInDocument(kilobytes * 1024).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return {};
    }
    return path;
}

// The number given after the option `name` (at least 1), taken out of
// `arguments` with it, or `otherwise` when it is not there.
inline int takeOption(QStringList &arguments, const char *name, int otherwise)
{
    const qsizetype at = arguments.indexOf(QLatin1String(name));
    if (at < 0)
        return otherwise;
    const int value = std::max(1, arguments.value(at + 1).toInt());
    arguments.remove(at, std::min<qsizetype>(2, arguments.size() - at));
    return value;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds until the page has finished its current work (rendering,
// highlighting and laying out), measured by a script that answers only then.
inline double untilSettled(MarkdownViewer &viewer, const QElapsedTimer &timer)
{
    viewer.executeJavaScriptSync(QStringLiteral("document.body.offsetHeight"), 60000);
    return timer.nsecsElapsed() / 1e6;
}

// Lets the page paint what it laid out before the next measurement.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
