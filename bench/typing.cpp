// What typing costs in a long document: keys typed into the source editor of
// a document shown beside its preview, with the diff pane open, one every
// 60 ms as a fast typist types them, in the middle of the text. For each key:
//   hold    the longest the program's thread was held up while the key was
//           handled, until the next key
//   lag     from the key until the document's model held its edit
// then, once the keys stop, the editor's pause brings the preview, the diff
// pane and git along:
//   pause   the longest the program's thread was held up from the last key
//           until the preview has settled
// and whether the model held exactly the page's text at the end.
//
//   typing [--runs R] [--keys K] [--at-once] [--kb N | file.md]
//       a Markdown file; without one, the benchmarks' own document of N KB
//       (5120 unless told). A real one: bench/node-document > node.md.
//
// Each run opens the document afresh, waits until the preview has shown the
// whole text (with --at-once only until the editor shows it and the preview
// its first screen, as a user who types at once after opening) and types K
// keys (200 unless told):
// words, blanks, a new line now and then and a Backspace now and then. The
// last line reads "key_hold_ms=T lag_ms=T pause_hold_ms=T in_step=yes|no",
// the worst of the runs after the first, which warms the web engine up.
#include "document/markdowndocument.h"
#include "document/markdownfile.h"
#include "editor/korvantisyntaxeditor.h"
#include "platform/pagescheme.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"
#include "previewtiming.h"
#include "threadhold.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

const int keyIntervalMs = 60;

// Runs the event loop until `done` answers true, checking every few
// milliseconds; false after `limitMs`.
template<typename Done>
bool waitFor(Done done, int limitMs)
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

// The keys typed: words and blanks, Return after about every 40 of them and
// Backspace after about every 15.
QList<int> keyStrokes(int count)
{
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog and types on ");
    QList<int> keys;
    for (int index = 0; keys.size() < count; ++index) {
        if (index % 40 == 39)
            keys << Qt::Key_Return;
        else if (index % 15 == 14)
            keys << Qt::Key_Backspace;
        else
            keys << words.at(index % words.size()).unicode();
    }
    return keys;
}

struct Figures
{
    double worstHold = 0;
    double medianHold = 0;
    double worstLag = 0;
    double medianLag = 0;
    double pauseHold = 0;
    bool inStep = false;
};

double percentile(QList<double> values, double part)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, qsizetype(values.size() * part)));
}

bool typeInto(const QString &path, int keyCount, bool atOnce, Figures &figures)
{
    MarkdownFile file(path, true);
    file.resize(1400, 900);
    file.show();
    KorvantiSyntaxEditor *editor = file.editor();
    MarkdownDocument *model = file.model();
    MarkdownViewer *viewer = file.viewer();
    // Open once the preview has shown the whole text and sent no tree for a
    // while: the keys are to meet a document at rest, not its first render.
    QElapsedTimer sinceTree;
    QObject::connect(&file, &MarkdownFile::HeadingsAvailable, [&sinceTree]() { sinceTree.start(); });
    // With --at-once the keys come as soon as the editor shows the text and the
    // preview its first screen, while the rest of a long text still renders.
    if (!waitFor([&]() { return (atOnce || (viewer->hasWholeTree() && sinceTree.elapsed() > 3000)) && sinceTree.isValid()
                                && editor->isReady() && editor->Text() == model->text(); }, 180000)) {
        std::fprintf(stderr, "the document did not open\n");
        return false;
    }
    file.setIsDiffVisible(true);
    untilSettled(*viewer, QElapsedTimer());
    editor->activateWindow();
    editor->SetFocus();
    if (!waitFor([&]() {
            return editor->focusProxy() && editor->focusProxy()->hasFocus()
                   && editor->executeJavaScriptSync(QStringLiteral("window.editor.isFocused()")).toBool();
        }, 30000)) {
        std::fprintf(stderr, "the editor took no focus\n");
        return false;
    }
    editor->GotoLine(model->text().count(QLatin1Char('\n')) / 2);
    pause(1500);

    int changes = 0;
    double changedAt = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(model, &MarkdownDocument::textChanged, [&]() {
        ++changes;
        changedAt = clock.nsecsElapsed() / 1e6;
    });
    ThreadHold hold;
    QList<double> holds, lags;
    for (const int key : keyStrokes(keyCount)) {
        hold.restart();
        const int before = changes;
        const double sentAt = clock.nsecsElapsed() / 1e6;
        if (key == Qt::Key_Return || key == Qt::Key_Backspace)
            QTest::keyClick(editor->focusProxy(), Qt::Key(key));
        else
            QTest::keyClick(editor->focusProxy(), QChar(key).toLatin1());
        if (!waitFor([&]() { return changes > before; }, 10000)) {
            std::fprintf(stderr, "a key did not reach the model\n");
            return false;
        }
        lags << changedAt - sentAt;
        const double rest = keyIntervalMs - (clock.nsecsElapsed() / 1e6 - sentAt);
        if (rest > 0)
            pause(int(rest));
        holds << hold.longest();
        if (qEnvironmentVariableIsSet("TYPING_TRACE"))
            std::printf("key %d: hold %.1f lag %.1f\n", key, holds.last(), lags.last());
    }
    hold.restart();
    // The pause: the preview renders the edited text; then it settles.
    pause(1300);
    untilSettled(*viewer, QElapsedTimer());
    pause(300);
    figures.pauseHold = hold.longest();
    figures.worstHold = percentile(holds, 1);
    figures.medianHold = percentile(holds, 0.5);
    figures.worstLag = percentile(lags, 1);
    figures.medianLag = percentile(lags, 0.5);
    const QString text = model->text();
    const QString pageCheck = editor->executeJavaScriptSync(QStringLiteral("JSON.stringify(window.marvolinTextCheck())")).toString();
    figures.inStep = text == editor->Text()
                     && pageCheck == QStringLiteral("[%1,%2]").arg(text.size()).arg(EditorText::digest(text, 0, text.size()));
    return true;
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

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    int runs = 3, keys = 200, kb = 5120;
    bool atOnce = false;
    QString path;
    for (int index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == QLatin1String("--help")) {
            std::printf("usage: typing [--runs R] [--keys K] [--at-once] [--kb N | file.md]\n");
            return 0;
        }
        if (argument == QLatin1String("--runs") && index + 1 < arguments.size())
            runs = arguments.at(++index).toInt();
        else if (argument == QLatin1String("--keys") && index + 1 < arguments.size())
            keys = arguments.at(++index).toInt();
        else if (argument == QLatin1String("--at-once"))
            atOnce = true;
        else if (argument == QLatin1String("--kb") && index + 1 < arguments.size())
            kb = arguments.at(++index).toInt();
        else
            path = QFileInfo(argument).absoluteFilePath();
    }
    path = documentFile(path, home.path(), kb);
    if (path.isEmpty())
        return 2;
    std::printf("document: %s, %lld bytes, %d keys a run\n", qPrintable(path), static_cast<long long>(QFileInfo(path).size()), keys);
    // Source and preview side by side, as a user edits.
    SettingsProvider::instance()->setValue(QStringLiteral("defaultView"), QStringLiteral("2"));

    Figures worst;
    worst.inStep = true;
    for (int run = 0; run <= runs; ++run) {
        Figures figures;
        if (!typeInto(path, keys, atOnce, figures))
            return 1;
        std::printf("run %d: hold %.1f ms at worst (median %.1f), lag %.1f ms at worst (median %.1f), pause hold "
                    "%.1f ms, %s%s\n",
                    run, figures.worstHold, figures.medianHold, figures.worstLag, figures.medianLag, figures.pauseHold,
                    figures.inStep ? "in step" : "NOT IN STEP", run == 0 ? ", warm-up" : "");
        if (run == 0)
            continue;
        worst.worstHold = std::max(worst.worstHold, figures.worstHold);
        worst.worstLag = std::max(worst.worstLag, figures.worstLag);
        worst.pauseHold = std::max(worst.pauseHold, figures.pauseHold);
        worst.inStep = worst.inStep && figures.inStep;
        pause(500);
    }
    std::printf("key_hold_ms=%.1f lag_ms=%.1f pause_hold_ms=%.1f in_step=%s\n", worst.worstHold, worst.worstLag,
                worst.pauseHold, worst.inStep ? "yes" : "no");
    return worst.inStep ? 0 : 1;
}
