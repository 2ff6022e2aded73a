// What Select All costs in the preview of a long document shown beside its
// editor, once the reader has gone through it, against a page that holds the
// same HTML whole, in the same engine:
//   fresh    Ctrl+A in the preview as it opened (at the top), until the page
//            has laid out and painted the selection
//   through  the same once the reader has gone through the whole document
//            (from the top to the end three screens at a time, each
//            step until the page shows what is in view)
//   static   the same in a page of the export's HTML and the preview's style
//            sheet, which shows every block at once
//   held     the longest the program's thread (where typing goes) was held
//            up from the Ctrl+A in the gone-through preview until the
//            selection was painted
//   typed    a letter typed in the editor right after a Ctrl+A in the
//            gone-through preview, until the document's model holds it (and
//            without the Ctrl+A: the focus going from the preview to the
//            editor, and the letter)
//   copy     then Ctrl+C in the preview, until the clipboard holds the whole
//            text
//
//   selectall [--runs R] [--kb N | file.md]
//       a Markdown file; without one, the benchmarks' own document of N KB
//       (5120 unless told).
//
// Keys go to the views as the test library sends them. The medians of R runs
// (1 unless told: going through 5 MB takes minutes) after one warm-up run.
// The last line reads
// "fresh_ms=T through_ms=T static_ms=T held_ms=T typed_ms=T copy_ms=T".
#include "document/markdowndocument.h"
#include "document/markdownfile.h"
#include "editor/korvantisyntaxeditor.h"
#include "platform/pagescheme.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "previewtiming.h"
#include "threadhold.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

const int patienceMs = 180000;

bool waitFor(const std::function<bool()> &done, int limitMs = patienceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        pause(2);
    }
    return true;
}

// Runs `script` in `page` and waits for its value.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant value;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &result) {
        value = result;
        done = true;
    });
    waitFor([&]() { return done; }, 60000);
    return value;
}

// Arms the page: the next change of the selection sets window.benchPainted
// once the frame after it is done (laid out and painted).
const QString armSelection = QStringLiteral(
    "(function () {"
    "  window.benchPainted = false;"
    "  document.addEventListener('selectionchange', function () {"
    "    requestAnimationFrame(function () { setTimeout(function () { window.benchPainted = true; }, 0); });"
    "  }, { once: true });"
    "  return true;"
    "})()");

// Gives `view` the focus and waits until its page has it.
bool focus(QWebEngineView *view)
{
    view->activateWindow();
    view->setFocus();
    return waitFor([&]() { return view->focusProxy() && view->focusProxy()->hasFocus()
                                  && evaluate(view->page(), QStringLiteral("document.hasFocus()")).toBool(); }, 30000);
}

// Ctrl+A in `view`: the milliseconds until the selection was painted (and
// the longest hold of the program's thread meanwhile in `held`).
double selectAll(QWebEngineView *view, double *held = nullptr)
{
    evaluate(view->page(), armSelection);
    ThreadHold hold;
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(view->focusProxy(), Qt::Key_A, Qt::ControlModifier);
    if (!waitFor([&]() { return evaluate(view->page(), QStringLiteral("window.benchPainted")).toBool(); }))
        return -1;
    const double took = clock.nsecsElapsed() / 1e6;
    if (held)
        *held = hold.longest();
    return took;
}

void unselect(QWebEngineView *view)
{
    evaluate(view->page(), QStringLiteral("document.getSelection().removeAllRanges()"));
}

// The reader goes from the top to the end of the preview; the steps taken.
int goThrough(MarkdownViewer *viewer)
{
    evaluate(viewer->page(), QStringLiteral("window.scrollTo(0, 0)"));
    int steps = 0;
    for (;;) {
        waitFor([&]() { return evaluate(viewer->page(), shownInView).toBool(); });
        const bool atEnd = evaluate(viewer->page(), QStringLiteral(
            "window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 2")).toBool();
        if (atEnd)
            return steps;
        evaluate(viewer->page(), QStringLiteral("window.scrollBy(0, 3 * window.innerHeight)"));
        ++steps;
    }
}

// From the preview, the reader types a letter in the editor (with
// `selecting`, right after a Ctrl+A in the preview): the milliseconds from
// the Ctrl+A, or from leaving the preview, until the model holds it.
double typeAfter(MarkdownViewer *viewer, KorvantiSyntaxEditor *editor, MarkdownDocument *model, bool selecting)
{
    if (!focus(viewer))
        return -1;
    int changes = 0;
    QElapsedTimer clock;
    double changedAt = -1;
    const QMetaObject::Connection counted = QObject::connect(model, &MarkdownDocument::textChanged, [&]() {
        if (changes++ == 0)
            changedAt = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    if (selecting)
        QTest::keyClick(viewer->focusProxy(), Qt::Key_A, Qt::ControlModifier);
    editor->SetFocus();
    QTest::keyClick(editor->focusProxy(), 'x');
    waitFor([&]() { return changes > 0; }, 60000);
    QObject::disconnect(counted);
    return changedAt;
}

struct Figures
{
    double fresh = -1, through = -1, still = -1, held = -1, typed = -1, typedAlone = -1, copy = -1;
    int steps = 0;
};

bool measure(const QString &path, const QString &staticPage, Figures &figures)
{
    MarkdownFile file(path, true);
    file.resize(1400, 900);
    file.show();
    KorvantiSyntaxEditor *editor = file.editor();
    MarkdownDocument *model = file.model();
    MarkdownViewer *viewer = file.viewer();
    QElapsedTimer sinceTree;
    QObject::connect(&file, &MarkdownFile::HeadingsAvailable, [&sinceTree]() { sinceTree.start(); });
    if (!waitFor([&]() { return viewer->hasWholeTree() && sinceTree.isValid() && sinceTree.elapsed() > 2000
                                && editor->isReady() && editor->Text() == model->text(); })) {
        std::fprintf(stderr, "the document did not open\n");
        return false;
    }
    waitFor([&]() { return evaluate(viewer->page(), QStringLiteral("window.marvolinPreview.settled()")).toBool(); });
    pause(500);

    if (!focus(viewer)) {
        std::fprintf(stderr, "the preview took no focus\n");
        return false;
    }
    figures.fresh = selectAll(viewer);
    unselect(viewer);
    pause(300);

    figures.steps = goThrough(viewer);
    if (!focus(viewer))
        return false;
    double held = -1;
    figures.through = selectAll(viewer, &held);
    figures.held = held;

    // A letter in the editor right after the Ctrl+A, and one without it.
    unselect(viewer);
    pause(300);
    figures.steps += goThrough(viewer);
    figures.typed = typeAfter(viewer, editor, model, true);
    unselect(viewer);
    pause(300);
    figures.typedAlone = typeAfter(viewer, editor, model, false);
    if (figures.typed < 0 || figures.typedAlone < 0)
        return false;

    // Then the copy of it all, with the keys.
    if (!focus(viewer))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    selectAll(viewer);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(viewer->focusProxy(), Qt::Key_C, Qt::ControlModifier);
    if (waitFor([&]() { return !clipboard->text().isEmpty() && !clipboard->mimeData()->html().contains(QLatin1String("marvolin-copy")); }))
        figures.copy = clock.nsecsElapsed() / 1e6;
    unselect(viewer);

    // The same HTML in a page that holds it whole.
    QWebEngineProfile profile;
    QWebEngineView whole;
    auto *page = new QWebEnginePage(&profile, &whole);
    whole.setPage(page);
    whole.resize(700, 900);
    whole.show();
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&loaded]() { loaded = true; });
    whole.setUrl(QUrl::fromLocalFile(staticPage));
    if (!waitFor([&]() { return loaded; })) {
        std::fprintf(stderr, "the static page did not load\n");
        return false;
    }
    evaluate(page, QStringLiteral("document.body.offsetHeight"));
    pause(500);
    if (!focus(&whole))
        return false;
    figures.still = selectAll(&whole);
    return true;
}

// The export's HTML of `path`, written with the preview's style sheet into a
// page of its own in `folder`.
QString staticPageOf(const QString &path, const QString &folder)
{
    MarkdownViewer viewer;
    viewer.setPath(path);
    viewer.resize(700, 900);
    viewer.show();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    viewer.LoadContent(QString::fromUtf8(in.readAll()));
    QString html;
    QObject::connect(&viewer, &MarkdownViewer::HTMLReady, [&html](const QString &, const QString &made) { html = made; });
    waitFor([&]() { return viewer.hasWholeTree(); });
    viewer.ToHTML(QStringLiteral("bench"));
    if (!waitFor([&]() { return !html.isEmpty(); }))
        return {};
    const QString style = QUrl::fromLocalFile(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR "/preview/preview.css")).toString();
    const QString page = QDir(folder).filePath(QStringLiteral("static.html"));
    QFile out(page);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"%1\"></head>"
                             "<body><div id=\"content\">%2</div></body></html>").arg(style, html).toUtf8());
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    headlessWebEngine();
    QTemporaryDir home;
    useHome(home.path());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: selectall [--runs R] [--kb N | file.md]\n");
        return 0;
    }
    const int runs = takeOption(arguments, "--runs", 1);
    const qsizetype kilobytes = takeOption(arguments, "--kb", 5120);
    const QString path = documentFile(arguments.isEmpty() ? QString() : QFileInfo(arguments.last()).absoluteFilePath(),
                                      home.path(), kilobytes);
    if (path.isEmpty())
        return 2;
    // Source and preview side by side, as a user edits.
    SettingsProvider::instance()->setValue(QStringLiteral("defaultView"), QStringLiteral("2"));
    const QString staticPage = staticPageOf(path, home.path());
    if (staticPage.isEmpty()) {
        std::fprintf(stderr, "no export of %s\n", qPrintable(path));
        return 1;
    }
    std::printf("document: %s, %lld bytes\n", qPrintable(path), static_cast<long long>(QFileInfo(path).size()));

    QList<Figures> all;
    for (int run = 0; run <= runs; ++run) {
        Figures figures;
        if (!measure(path, staticPage, figures))
            return 1;
        std::printf("run %d: fresh %.1f ms, through %.1f ms (%d steps), static %.1f ms, held %.1f ms, typed %.1f ms "
                    "(%.1f ms without the Ctrl+A), copy %.1f ms%s\n",
                    run, figures.fresh, figures.through, figures.steps, figures.still, figures.held, figures.typed,
                    figures.typedAlone, figures.copy, run == 0 ? ", warm-up" : "");
        if (run > 0)
            all << figures;
    }
    const auto medianOf = [&all](double Figures::*member) {
        QList<double> values;
        for (const Figures &figures : all)
            values << figures.*member;
        return median(values);
    };
    std::printf("fresh_ms=%.0f through_ms=%.0f static_ms=%.0f held_ms=%.0f typed_ms=%.0f copy_ms=%.0f\n",
                medianOf(&Figures::fresh), medianOf(&Figures::through), medianOf(&Figures::still),
                medianOf(&Figures::held), medianOf(&Figures::typed), medianOf(&Figures::copy));
    return 0;
}
