// How long the Markdown preview takes to show a large document: from the first
// text to the heading tree (a fresh preview builds and loads its page), and
// from a changed text to the updated tree (the live page renders in place).
//
//   preview [file.md]   a Markdown file; without one, a built-in document of
//                       about 250 KB (sections, code blocks, tables, links)
//
// Each figure is the median of several runs after one warm-up run, which pays
// for starting the web engine. The last line reads "first_ms=T update_ms=T".
#include "previewtiming.h"

#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

const int runs = 7;

QString readDocument(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        std::exit(2);
    }
    return QString::fromUtf8(in.readAll());
}

// Waits for the viewer's next heading tree and returns the milliseconds since
// `timer` started; -1 after 60 seconds without one.
double untilHeadings(MarkdownViewer &viewer, const QElapsedTimer &timer)
{
    bool arrived = false;
    double at = -1;
    QEventLoop loop;
    const auto connection = QObject::connect(&viewer, &MarkdownViewer::HeadingsAvailable, &loop, [&]() {
        arrived = true;
        at = timer.nsecsElapsed() / 1e6;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!arrived)
        loop.exec();
    QObject::disconnect(connection);
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Page files go to a temporary folder of the run's own.
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));

    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: preview [file.md]\n");
        return 0;
    }
    const QString document = arguments.size() > 1 ? readDocument(arguments.at(1)) : builtInDocument();
    std::printf("document: %s, %lld characters\n",
                arguments.size() > 1 ? qPrintable(arguments.at(1)) : "built-in", static_cast<long long>(document.size()));

    QList<double> firsts, firstSettled, updates, updateSettled;
    for (int run = 0; run <= runs; ++run) {
        MarkdownViewer viewer;
        viewer.resize(1024, 768);
        viewer.show();
        QElapsedTimer timer;
        timer.start();
        viewer.LoadContent(document);
        const double first = untilHeadings(viewer, timer);
        const double settled = untilSettled(viewer, timer);
        if (first < 0) {
            std::fprintf(stderr, "no heading tree arrived\n");
            return 1;
        }
        std::printf("run %d: first %.1f ms (page settled %.1f ms)", run, first, settled);
        pause(300);
        // An edit: one more paragraph in the middle of the text.
        QString changed = document;
        changed.insert(changed.size() / 2, QStringLiteral("\n\nAn edit number %1.\n\n").arg(run));
        timer.restart();
        viewer.LoadContent(changed);
        const double update = untilHeadings(viewer, timer);
        const double updateDone = untilSettled(viewer, timer);
        std::printf(", update %.1f ms (page settled %.1f ms)%s\n", update, updateDone, run == 0 ? ", warm-up" : "");
        if (run > 0) {
            firsts << first;
            firstSettled << settled;
            updates << update;
            updateSettled << updateDone;
        }
    }
    std::printf("medians: first %.1f ms (settled %.1f), update %.1f ms (settled %.1f)\n", median(firsts),
                median(firstSettled), median(updates), median(updateSettled));
    std::printf("first_ms=%.0f update_ms=%.0f\n", median(firsts), median(updates));
    return 0;
}
