// How long the Markdown preview takes to show a large document, and what
// keeping it current costs:
//   first    from the text to the heading tree of its first screen (a fresh
//            preview builds and loads its page)
//   whole    from the text to the heading tree of the whole document
//   code     until the page has settled: every code block it shows
//            highlighted as well
//   held     the longest the program's thread (where typing goes) and the
//            page's thread (where scrolling goes) were held up at a time, from
//            the text until the page has settled
//   end      a jump to the end of the page, until the page has settled there
//   ready    after the cut, until the page has made the copies of its blocks
//            that acts on the whole document work from (it makes them while
//            it has nothing else to do)
//   find     then a search for a common word, until the count of its hits
//            has come and the first hit is marked in the page
//   next     a step to the hit in the middle of them and one to the last,
//            each until that hit is marked in the page (the longer of the
//            two)
//   copy     Select All and Copy in the page, until the clipboard holds the
//            whole text
//   export   the rendered HTML for an export, until it has come
//   small    one more paragraph in the middle, until the updated tree
//   large    a fifth of the text pasted in the middle, until the updated tree
//   cut      the same fifth cut again, until the updated tree
//
//   preview [--runs R] [--kb N | file.md...]
//       Markdown files, each measured in turn; without one, a built-in
//       document of N KB (5120 unless told: sections, code blocks, tables and
//       links). Real ones of 5 MB: bench/node-document (Node's documentation,
//       its files in an order of choice), bench/commonmark-examples and
//       bench/debian-docs (the Markdown files Debian's packages installed,
//       code blocks of a megabyte among them, whose language the preview
//       guesses); a small one full of code: bench/labelled-code (the code
//       blocks of a document that name their language).
//
// Each figure is the median of R runs (5 unless told) after one warm-up run,
// which pays for starting the web engine. Of several documents, the last
// lines give each figure at its worst and the document it was measured on.
// The last line reads "first_ms=T update_ms=T" (update: the small one; the
// worst of the documents).
#include "previewtiming.h"
#include "threadhold.h"

#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

const int patienceMs = 180000;

QString readDocument(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        std::exit(2);
    }
    return QString::fromUtf8(in.readAll());
}

// The preview with a clock: when the heading tree of the first screen and of
// the whole text arrived since start().
class TimedViewer : public MarkdownViewer
{
public:
    double firstAt = -1;
    double wholeAt = -1;

    void start()
    {
        firstAt = wholeAt = -1;
        m_clock.start();
    }
    double now() const { return m_clock.nsecsElapsed() / 1e6; }

protected:
    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override
    {
        if (method == QLatin1String("headings")) {
            if (firstAt < 0)
                firstAt = now();
            if (wholeAt < 0 && parameters.value(1).toBool())
                wholeAt = now();
        }
        return MarkdownViewer::javaScriptRequest(method, parameters);
    }

private:
    QElapsedTimer m_clock;
};

// What ThreadHold measures for the program's thread, in the page: the longest
// gap between its timer's turns, from when the page gets to run this on.
const QString pageHoldStart = QStringLiteral(
    "(function () {"
    "  const hold = { longest: 0, last: performance.now(), stop: false };"
    "  window.benchHold = hold;"
    "  (function tick() {"
    "    const now = performance.now();"
    "    hold.longest = Math.max(hold.longest, now - hold.last);"
    "    hold.last = now;"
    "    if (!hold.stop) setTimeout(tick, 0);"
    "  })();"
    "})();");
const QString pageHoldEnd = QStringLiteral(
    "(function () { const hold = window.benchHold; if (!hold) return -1; hold.stop = true;"
    "  return Math.max(hold.longest, performance.now() - hold.last); })()");
const QString settled = QStringLiteral("window.marvolinPreview.settled()");

bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > patienceMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Waits until `condition` holds in the page; the milliseconds on the
// viewer's clock.
double untilPage(TimedViewer &viewer, const QString &condition = settled)
{
    QElapsedTimer waited;
    waited.start();
    while (!viewer.executeJavaScriptSync(condition, 60000).toBool() && waited.elapsed() < patienceMs)
        pause(20);
    return viewer.now();
}

struct Figures
{
    double first = -1, whole = -1, code = -1, programHeld = -1, pageHeld = -1, end = -1;
};

// What acts on the whole document take.
struct WholeActs
{
    double ready = -1, find = -1, next = -1, copy = -1, exported = -1;
    int hits = -1;
};

// Shows `document` in a fresh preview.
Figures showDocument(TimedViewer &viewer, const QString &document)
{
    Figures figures;
    ThreadHold program;
    viewer.start();
    viewer.LoadContent(document);
    if (!waitUntil([&]() { return viewer.firstAt >= 0; }))
        return figures;
    // The page's clock starts once the page shows its first screen.
    viewer.executeJavaScript(pageHoldStart);
    if (!waitUntil([&]() { return viewer.wholeAt >= 0; }))
        return figures;
    figures.first = viewer.firstAt;
    figures.whole = viewer.wholeAt;
    figures.code = untilPage(viewer);
    figures.programHeld = program.longest();
    figures.pageHeld = viewer.executeJavaScriptSync(pageHoldEnd, 60000).toDouble();
    viewer.start();
    viewer.executeJavaScript(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight)"));
    figures.end = untilPage(viewer, shownInView);
    viewer.executeJavaScriptSync(QStringLiteral("window.scrollTo(0, 0)"), 60000);
    return figures;
}

bool hitMarked(TimedViewer &viewer, int index)
{
    return viewer.executeJavaScriptSync(QStringLiteral("document.getElementsByClassName('search-match-%1').length > 0").arg(index), 60000)
        .toBool();
}

// The acts on the whole document, once the page has made its copies.
WholeActs wholeActs(TimedViewer &viewer)
{
    WholeActs acts;
    viewer.start();
    acts.ready = untilPage(viewer, QStringLiteral("window.marvolinPreview.prepared()"));

    int hits = -1;
    const QMetaObject::Connection counted = QObject::connect(&viewer, &MarkdownViewer::SearchResultsCount,
                                                             [&hits](int count) { hits = count; });
    viewer.start();
    viewer.Search(QStringLiteral("the"));
    if (waitUntil([&]() { return hits >= 0; }) && (hits == 0 || waitUntil([&]() { return hitMarked(viewer, 0); })))
        acts.find = viewer.now();
    QObject::disconnect(counted);
    acts.hits = hits;
    for (const int index : {hits / 2, hits - 1}) {
        if (index <= 0)
            continue;
        viewer.start();
        viewer.ScrollTo(index);
        if (waitUntil([&]() { return hitMarked(viewer, index); }))
            acts.next = std::max(acts.next, viewer.now());
        pause(300);
    }
    viewer.SearchClear();

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    viewer.start();
    viewer.page()->triggerAction(QWebEnginePage::SelectAll);
    viewer.page()->triggerAction(QWebEnginePage::Copy);
    if (waitUntil([&]() { return !clipboard->text().isEmpty(); }))
        acts.copy = viewer.now();
    viewer.executeJavaScriptSync(QStringLiteral("document.getSelection().removeAllRanges()"), 60000);

    QString exported;
    const QMetaObject::Connection answered = QObject::connect(&viewer, &MarkdownViewer::HTMLReady,
                                                              [&exported](const QString &, const QString &html) { exported = html; });
    viewer.start();
    viewer.ToHTML(QStringLiteral("bench"));
    if (waitUntil([&]() { return !exported.isEmpty(); }))
        acts.exported = viewer.now();
    QObject::disconnect(answered);
    return acts;
}

// Changes the live preview's text to `changed`.
Figures update(TimedViewer &viewer, const QString &changed)
{
    Figures figures;
    viewer.executeJavaScriptSync(pageHoldStart, 60000);
    ThreadHold program;
    viewer.start();
    viewer.LoadContent(changed);
    if (!waitUntil([&]() { return viewer.wholeAt >= 0; }))
        return figures;
    figures.whole = viewer.wholeAt;
    figures.code = untilPage(viewer);
    figures.programHeld = program.longest();
    figures.pageHeld = viewer.executeJavaScriptSync(pageHoldEnd, 60000).toDouble();
    return figures;
}

QString withInsertion(const QString &document, const QString &inserted)
{
    const qsizetype middle = document.indexOf(QStringLiteral("\n\n"), document.size() / 2);
    QString changed = document;
    changed.insert(middle < 0 ? document.size() : middle + 2, inserted);
    return changed;
}

double medianOf(const QList<Figures> &all, double Figures::*member)
{
    QList<double> values;
    for (const Figures &figures : all)
        values << figures.*member;
    return median(values);
}

// The medians of one document's runs.
struct Summary
{
    double first, whole, code, programHeld, pageHeld, end, small, smallHeld, large, largeHeld, cut, cutHeld, ready, find,
        next, copy, exported;
};

// What the last lines sum up over every document: each figure at its worst.
const QList<QPair<const char *, double Summary::*>> summed{
    {"first", &Summary::first}, {"whole", &Summary::whole}, {"code", &Summary::code},
    {"held (program)", &Summary::programHeld}, {"held (page)", &Summary::pageHeld}, {"end", &Summary::end},
    {"small update", &Summary::small}, {"held in small update", &Summary::smallHeld},
    {"large update", &Summary::large}, {"held in large update", &Summary::largeHeld},
    {"cut", &Summary::cut}, {"held in cut", &Summary::cutHeld}, {"ready", &Summary::ready}, {"find", &Summary::find},
    {"next hit", &Summary::next}, {"copy all", &Summary::copy}, {"export", &Summary::exported}};

// Runs `document` `runs` times (and once more before, unless `warm`) and
// prints each run and the medians.
std::optional<Summary> measure(const QString &document, int runs, bool warm)
{
    const QString paste = document.left(document.size() / 5);
    QList<Figures> shown, small, large, cut;
    QList<WholeActs> acts;
    for (int run = warm ? 1 : 0; run <= runs; ++run) {
        TimedViewer viewer;
        // A document file, so that the page answers an export.
        viewer.setPath(QDir::temp().filePath(QStringLiteral("bench.md")));
        viewer.resize(1024, 768);
        viewer.show();
        Figures first = showDocument(viewer, document);
        if (first.whole < 0) {
            std::fprintf(stderr, "no heading tree of the whole document arrived\n");
            return std::nullopt;
        }
        std::printf("run %d: first %.1f ms, whole %.1f ms, code %.1f ms, held %.1f ms (program) %.1f ms (page), end %.1f ms\n",
                    run, first.first, first.whole, first.code, first.programHeld, first.pageHeld, first.end);
        pause(300);
        const Figures one = update(viewer, withInsertion(document, QStringLiteral("An edit number %1.\n\n").arg(run)));
        pause(300);
        const Figures many = update(viewer, withInsertion(document, paste));
        pause(300);
        const Figures back = update(viewer, document);
        pause(300);
        const WholeActs whole = wholeActs(viewer);
        if (one.whole < 0 || many.whole < 0 || back.whole < 0) {
            std::fprintf(stderr, "no heading tree of an update arrived\n");
            return std::nullopt;
        }
        std::printf("       small update %.1f ms (code %.1f, held %.1f/%.1f), large update %.1f ms (code %.1f, held %.1f/%.1f), "
                    "cut %.1f ms (code %.1f, held %.1f/%.1f)\n",
                    one.whole, one.code, one.programHeld, one.pageHeld, many.whole, many.code, many.programHeld,
                    many.pageHeld, back.whole, back.code, back.programHeld, back.pageHeld);
        std::printf("       ready %.1f ms, find %.1f ms (%d hits), next hit %.1f ms, copy all %.1f ms, export %.1f ms%s\n",
                    whole.ready, whole.find, whole.hits, whole.next, whole.copy, whole.exported, run == 0 ? ", warm-up" : "");
        if (run > 0) {
            shown << first;
            small << one;
            large << many;
            cut << back;
            acts << whole;
        }
    }
    const auto held = [](const QList<Figures> &all) {
        return std::max(medianOf(all, &Figures::programHeld), medianOf(all, &Figures::pageHeld));
    };
    const auto actMedian = [&acts](double WholeActs::*member) {
        QList<double> values;
        for (const WholeActs &act : acts)
            values << act.*member;
        return median(values);
    };
    const Summary summary{medianOf(shown, &Figures::first), medianOf(shown, &Figures::whole), medianOf(shown, &Figures::code),
                          medianOf(shown, &Figures::programHeld), medianOf(shown, &Figures::pageHeld),
                          medianOf(shown, &Figures::end), medianOf(small, &Figures::whole),
                          held(small), medianOf(large, &Figures::whole), held(large), medianOf(cut, &Figures::whole),
                          held(cut), actMedian(&WholeActs::ready), actMedian(&WholeActs::find), actMedian(&WholeActs::next),
                          actMedian(&WholeActs::copy), actMedian(&WholeActs::exported)};
    std::printf("medians: first %.1f ms, whole %.1f ms, code %.1f ms, held %.1f ms (program) %.1f ms (page), end %.1f ms\n",
                summary.first, summary.whole, summary.code, summary.programHeld, summary.pageHeld, summary.end);
    std::printf("         ready %.1f ms, find %.1f ms, next hit %.1f ms, copy all %.1f ms, export %.1f ms\n",
                summary.ready, summary.find, summary.next, summary.copy, summary.exported);
    std::printf("         small update %.1f ms (held %.1f/%.1f), large update (%lld characters) %.1f ms (held %.1f/%.1f), "
                "cut %.1f ms (held %.1f/%.1f)\n",
                summary.small, medianOf(small, &Figures::programHeld), medianOf(small, &Figures::pageHeld),
                static_cast<long long>(paste.size()), summary.large, medianOf(large, &Figures::programHeld),
                medianOf(large, &Figures::pageHeld), summary.cut, medianOf(cut, &Figures::programHeld),
                medianOf(cut, &Figures::pageHeld));
    return summary;
}

} // namespace

int main(int argc, char **argv)
{
    headlessWebEngine();
    // Page files go to a temporary folder of the run's own.
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));

    // Each line as it comes, for a run that is stopped half-way.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: preview [--runs R] [--kb N | file.md...]\n");
        return 0;
    }
    const int runs = takeOption(arguments, "--runs", 5);
    const qsizetype kilobytes = takeOption(arguments, "--kb", 5120);
    const QStringList files = arguments.isEmpty() ? QStringList{QString()} : arguments;

    QList<QPair<QString, Summary>> summaries;
    for (const QString &file : files) {
        const QString document = file.isEmpty() ? builtInDocument(kilobytes * 1024) : readDocument(file);
        std::printf("document: %s, %lld characters\n", file.isEmpty() ? "built-in" : qPrintable(file),
                    static_cast<long long>(document.size()));
        // One warm-up pays for starting the web engine for all.
        const std::optional<Summary> summary = measure(document, runs, !summaries.isEmpty());
        if (!summary)
            return 1;
        summaries.append({file.isEmpty() ? QStringLiteral("built-in") : file, *summary});
    }
    if (summaries.size() > 1) {
        std::printf("worst of %lld documents:\n", static_cast<long long>(summaries.size()));
        for (const auto &[name, member] : summed) {
            const auto worst = std::max_element(summaries.cbegin(), summaries.cend(), [member](const auto &a, const auto &b) {
                return a.second.*member < b.second.*member;
            });
            std::printf("  %s %.1f ms (%s)\n", name, worst->second.*member, qPrintable(worst->first));
        }
    }
    const auto worst = [&summaries](double Summary::*member) {
        double value = 0;
        for (const auto &summary : summaries)
            value = std::max(value, summary.second.*member);
        return value;
    };
    std::printf("first_ms=%.0f update_ms=%.0f\n", worst(&Summary::first), worst(&Summary::small));
    return 0;
}
