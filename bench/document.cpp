// What the document view adds to the preview when a large document opens:
// the time from showing a new MarkdownFile until its preview has rendered the
// file and the heading tree has arrived, next to a bare preview's first
// rendering of the same text in the same run. The document pays for its
// editor and diff pane beside the preview, which load at the same time.
//
//   document [file.md]   a Markdown file; without one, the benchmarks' own
//                        document of about 250 KB
//
// Runs alternate between the two, after one warm-up run of each; each figure
// is the median. The last line reads "doc_ms=T preview_ms=T".
#include "document/markdownfile.h"
#include "previewtiming.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int runs = 7;

// Runs the event loop until `signal` of `sender` arrives; returns the
// milliseconds since `timer` started, or -1 after 120 seconds without it.
template<typename Sender, typename Signal>
double until(Sender *sender, Signal signal, const QElapsedTimer &timer)
{
    double at = -1;
    QEventLoop loop;
    const auto connection = QObject::connect(sender, signal, &loop, [&]() {
        at = timer.nsecsElapsed() / 1e6;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    headlessWebEngine();
    // Settings, page files and git's look-ups stay in a home of the run's own.
    QTemporaryDir home;
    const QDir homeDir(home.path());
    useHome(home.path());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));

    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: document [file.md]\n");
        return 0;
    }
    QString path;
    if (arguments.size() > 1) {
        path = QFileInfo(arguments.at(1)).absoluteFilePath();
    } else {
        path = homeDir.filePath(QStringLiteral("reference.md"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(builtInDocument().toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
    }
    const QString text = QString::fromUtf8(in.readAll());
    std::printf("document: %s, %lld characters\n", qPrintable(path), static_cast<long long>(text.size()));

    QList<double> documents, previews;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        double preview = -1, previewSettled = -1;
        {
            MarkdownViewer viewer;
            viewer.resize(1024, 768);
            viewer.show();
            timer.start();
            viewer.LoadContent(text);
            preview = until(&viewer, &MarkdownViewer::HeadingsAvailable, timer);
            previewSettled = untilSettled(viewer, timer);
        }
        pause(300);
        double document = -1, documentSettled = -1;
        {
            MarkdownFile file(path, true);
            file.resize(1024, 768);
            timer.restart();
            file.show();
            document = until(&file, &MarkdownFile::HeadingsAvailable, timer);
            documentSettled = untilSettled(*file.viewer(), timer);
        }
        pause(300);
        if (preview < 0 || document < 0) {
            std::fprintf(stderr, "no heading tree arrived\n");
            return 1;
        }
        std::printf("run %d: document %.1f ms (settled %.1f), preview %.1f ms (settled %.1f)%s\n", run, document,
                    documentSettled, preview, previewSettled, run == 0 ? ", warm-up" : "");
        if (run > 0) {
            documents << document;
            previews << preview;
        }
    }
    const double doc = median(documents), bare = median(previews);
    std::printf("medians: document %.1f ms, preview %.1f ms, the document adds %.0f%%\n", doc, bare,
                bare > 0 ? (doc - bare) * 100 / bare : 0.0);
    std::printf("doc_ms=%.0f preview_ms=%.0f\n", doc, bare);
    return 0;
}
