// The diff pane as a widget: builds on the worker, the loading state, keys,
// pointer, copy, folds, scrolling, printing to PDF.
#include "testenvironment.h"

#include "diff/diffgeometry.h"
#include "diff/diffviewer.h"
#include "pdftext.h"
#include "platform/dialogs.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWaitCondition>

using Type = DiffRange::ChangeTypes;
using Rows = QList<qsizetype>;

namespace {

QString numbers(int count)
{
    QStringList lines;
    for (int k = 1; k <= count; ++k)
        lines << QString::number(k);
    return lines.join(QLatin1Char('\n'));
}

// The worked example: ten lines, line 5 written as a word.
QString numbersWithFive()
{
    // The newlines on both sides limit the match to a whole line. The changed line ends up as row
    // 4 when every row is shown.
    return numbers(10).replace(QStringLiteral("\n5\n"), QStringLiteral("\nfive\n"));
}

// Builds held until the test opens the gate; each build reports 0.42 first.
struct Gate
{
    // Guards `open`, which the worker reads and the test thread sets. The atomics below are read
    // by the test without this lock.
    QMutex mutex;
    QWaitCondition opened;
    // Nothing sets this back to false: once the gate has been released, later builds pass straight
    // through.
    bool open = false;
    // A plain bool, so a test may change it only when no build is about to read it. A build reads
    // it before it sets `reported`, so waiting for `reported` is enough for that build.
    bool reportProgress = true;
    std::atomic<int> started = 0;
    std::atomic<bool> reported = false;
    // Holds what the last build to pass the gate found in its stop flag.
    std::atomic<bool> sawStop = false;

    void release()
    {
        // The flag changes under the lock, so a build can't check `open`, find it false and then
        // miss the wake-up before it starts to wait. All waiters are woken because two builds can
        // be held at once, as in dropsAnAbandonedBuild.
        QMutexLocker lock(&mutex);
        open = true;
        opened.wakeAll();
    }

    // The returned function keeps a pointer to this gate, so the gate has to stay alive until the
    // builds that use it have ended.
    DiffViewer::Builder builder()
    {
        return [this](const LineDiff::Input &input, const LineDiff::Progress &progress, const std::atomic<bool> *stop)
                   -> std::optional<QList<DiffRange>> {
            ++started;
            if (reportProgress)
                progress(0.42);
            // Set after the progress call has returned, so a test that sees it true knows the
            // progress has already been handed over.
            reported = true;
            QMutexLocker lock(&mutex);
            // A loop and not a single wait: a condition can wake without cause, and a build that
            // starts after the release must not wait at all.
            while (!open)
                opened.wait(&mutex);
            // Read only after the gate has opened, so it shows whether the pane asked for a stop
            // while the build was held.
            sawStop = stop->load();
            // Ignores the stop flag on purpose: the pane must drop the result.
            return LineDiff::build(input);
        };
    }
};

// A paint device that keeps the text drawn on it, and where: what a paint
// says, without reading pixels.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QPointF at;
    };

    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }

    // The texts come in the order they were drawn, which is what lets tests index them.
    QList<Text> texts() const { return m_engine.texts; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // With a pixel ratio of 1 and a size equal to the widget's, recorded positions can be compared
    // directly with the pane's own geometry.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale factor to get the fractional pixel ratio, so
        // returning the factor itself means a ratio of 1.0.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // The overrides that would draw shapes and pixmaps do nothing, so only text leaves a trace and
    // a paint can be checked by its words alone.
    struct Engine : QPaintEngine
    {
        QList<Text> texts;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override { texts.append({item.text(), at}); }
        Type type() const override { return User; }
    };
    QSize m_size;
    // Mutable because paintEngine() is const in Qt's interface and yet hands out an engine that
    // can be changed.
    mutable Engine m_engine;
};

// What the pane draws as text when painted for a host of its size.
QList<TextRecorder::Text> paintedTexts(DiffViewer &viewer)
{
    TextRecorder recorder(viewer.size());
    QPainter painter(&recorder);
    // Calls Paint directly with a foreign painter, with no paint event, so the pane draws its
    // current state even while a build is held.
    viewer.Paint(painter);
    painter.end();
    return recorder.texts();
}

// Records the keys the pane leaves unhandled (they go on to the parent).
class KeyRecorder : public QWidget
{
public:
    QList<int> passedOn;

protected:
    // Doesn't call the base class, so a recorded key goes no further. Shift and Control are left
    // out because QTest::keyClick sends them as key presses of their own when a modifier is given,
    // and they would look like unhandled keys.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            passedOn << event->key();
    }
};

// A shown parent with a 500 by 300 pane in it, whose first build has been waited for when the
// constructor returns. A context of -1 shows every line; a context of 1 keeps one line on each
// side of a change and folds the rest.
class Fixture
{
public:
    explicit Fixture(const QString &base, const QString &compare, qint64 context = -1)
    {
        // The pane is a child of `parent`, which deletes it; the test must not delete it as well.
        viewer = new DiffViewer(&parent);
        parent.resize(500, 300);
        viewer->resize(500, 300);
        parent.show();
        viewer->setChangeContextLines(context);
        viewer->setBaseText(base);
        viewer->setCompareText(compare);
        // Waits once, after all three inputs are set, so the rows are those of the final
        // combination and not of a half-set one.
        waitForRows();
    }

    // Has to follow each change of text before a test uses rowPoint or the scroll bars. It returns
    // whether the wait succeeded, so tests wrap it in QVERIFY.
    bool waitForRows()
    {
        const bool done = TestEnvironment::waitFor([&] { return !viewer->isLoading(); });
        viewer->grab(); // a paint, which sets the scroll ranges
        return done;
    }

    QPoint rowPoint(qsizetype row) const
    {
        // The middle of the row in widget coordinates, which keeps clear of the edges two rows
        // share. With a line height of 20 and no scrolling, row 3 gives y = 3.5 * 20 = 70. The row
        // isn't checked: one past the end gives a point below the rows.
        return QPoint(200, int((row + 0.5) * viewer->lineHeight()) - viewer->verticalOffset());
    }

    Rows selected() const { return viewer->selection().sortedRows(); }

    KeyRecorder parent;
    DiffViewer *viewer;
};

void select(DiffViewer &viewer, const Rows &rows)
{
    // The first call replaces the old selection, the later ones add to it. The first row is then
    // added a second time, which leaves it selected. An empty list passes -1, which is no row.
    viewer.SelectLine(rows.value(0, -1), false);
    for (const qsizetype row : rows)
        viewer.SelectLine(row, true);
}

// Both ends are included: range(3, 5) is 3, 4, 5. It is empty when `from` is greater than `to`.
Rows range(qsizetype from, qsizetype to)
{
    Rows rows;
    for (qsizetype k = from; k <= to; ++k)
        rows << k;
    return rows;
}

} // namespace

// Qt Test runs each slot as a test, once for each row of the slot with the same name and the
// suffix _data where there is one.
class TestDiffViewer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void adoptsAFinishedBuild();
    void showsLoadingWhileABuildIsHeld();
    void dropsAnAbandonedBuild();
    void outlivesItsBuild();
    void emptyTextsBuildOnce();
    void survivesAFailedBuild();
    void placesRowsAndPaintsForAHost();
    void tellsItsHostWhenItOpensAndCloses();
    void keys_data();
    void keys();
    void arrowsAfterTheRowsShrank_data();
    void arrowsAfterTheRowsShrank();
    void pointer_data();
    void pointer();
    void copiesInRowOrder_data();
    void copiesInRowOrder();
    void contextMenu();
    void foldsOpenAndClose();
    void scrollsToRows();
    void wheelScrolls();
    void dragScrollsAtTheEdges();
    void followsTheAppearance();
    void writesPdf();
    void pdfMarksEachKind();
    void reportsAFailedPdfWrite();
};

// Qt Test calls this after each test and each data row, also after one that failed and returned
// early. The responders capture locals of the test by reference, and both settings reach beyond
// one test, so neither may be left in place.
void TestDiffViewer::cleanup()
{
    Dialogs::clearResponder();
    KorvantiColors::MacOS::setDarkModeOverride(std::nullopt);
}

void TestDiffViewer::adoptsAFinishedBuild()
{
    Fixture fixture(numbers(10), numbersWithFive(), 1);
    DiffViewer &viewer = *fixture.viewer;
    QCOMPARE(viewer.diffs(), *LineDiff::build({numbers(10), numbersWithFive(), 1, {}}));
    // With one line of context the rows are a fold over 1 to 3, then 4, the changed 5, 6, and a
    // fold over 7 to 10.
    QCOMPARE(viewer.diffs().size(), 5);
    QCOMPARE(viewer.loadingProgress(), 1.0);

    // A completed build brings the first row back into view; the selection
    // keeps its positions.
    Fixture tall(numbers(200), numbers(200) + QStringLiteral("\nmore"));
    // Moves the view off the top first; otherwise the offset of 0 checked below would prove
    // nothing.
    tall.viewer->verticalScrollBar()->setValue(500);
    tall.viewer->SelectLine(150, false);
    // Only the last line differs from the text before, so row 150 still exists after the rebuild.
    tall.viewer->setCompareText(numbers(200) + QStringLiteral("\nother"));
    QVERIFY(tall.waitForRows());
    QCOMPARE(tall.viewer->verticalOffset(), 0);
    QCOMPARE(tall.selected(), Rows{150});
}

void TestDiffViewer::showsLoadingWhileABuildIsHeld()
{
    Fixture fixture(numbers(10), numbersWithFive(), 1);
    DiffViewer &viewer = *fixture.viewer;
    Gate gate;
    viewer.setBuilder(gate.builder());
    // Both texts are now equal, which gives ten rows with no fold in place of five. That makes the
    // row count tell the old rows from the new ones.
    viewer.setCompareText(numbers(10));
    QVERIFY(viewer.isLoading());
    // The progress comes from the worker and reaches the pane through the event loop, so it has to
    // be waited for. The double is passed on unchanged, which is why an exact comparison works.
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.loadingProgress() == 0.42; }));

    // The progress box stands in for the rows, which stay until the build ends.
    const QImage loading = viewer.grab().toImage();
    const QRectF box = DiffGeometry::loadingBox(viewer.width(), viewer.height());
    // Eight pixels inside the left edge is still box background, as the text starts at 16.
    QCOMPARE(QColor(loading.pixel(int(box.left()) + 8, int(box.center().y()))), QColor(0xF6F8FA));
    QCOMPARE(QColor(loading.pixel(2, 2)), QColor(0xFFFFFF)); // no gutter while loading
    QCOMPARE(viewer.diffs().size(), 5);
    // It says how far the build has come, and nothing else.
    const auto texts = paintedTexts(viewer);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0].text, QStringLiteral("Loading Diff... 42%"));
    QCOMPARE(texts[0].at.x(), box.left() + 16);

    gate.release();
    QVERIFY(TestEnvironment::waitFor([&] { return !viewer.isLoading(); }));
    // Ten rows mean that the held build's result has been adopted.
    QCOMPARE(viewer.diffs().size(), 10);
    QCOMPARE(QColor(viewer.grab().toImage().pixel(2, 2)), QColor(0xF6F8FA)); // the gutter is back
}

void TestDiffViewer::dropsAnAbandonedBuild()
{
    Fixture fixture(numbers(10), numbersWithFive(), -1);
    DiffViewer &viewer = *fixture.viewer;
    Gate gate;
    viewer.setBuilder(gate.builder());
    viewer.setCompareText(QStringLiteral("abandoned"));
    // Wait for the progress post without delivering it.
    while (!gate.reported)
        QThread::msleep(1);
    // The second build must report nothing, so that a 0.42 seen from here on could only come from
    // the first. The first build has already read this flag, as `reported` is true.
    gate.reportProgress = false;
    viewer.setCompareText(numbers(10));
    QCOMPARE(viewer.loadingProgress(), 0.0);
    // Runs the event loop, which gives the progress queued by the first build its chance to
    // arrive.
    QTest::qWait(50);
    QCOMPARE(viewer.loadingProgress(), 0.0); // the first build's post never arrives
    const auto texts = paintedTexts(viewer);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0].text, QStringLiteral("Loading Diff... 0%"));

    // Lets both builds finish. The first still returns rows for "abandoned", which the pane has to
    // drop.
    gate.release();
    QVERIFY(TestEnvironment::waitFor([&] { return !viewer.isLoading(); }));
    // Allows time for a late result of the first build to replace the rows before they are
    // compared.
    QTest::qWait(50);
    QCOMPARE(viewer.diffs(), *LineDiff::build({numbers(10), numbers(10), -1, {}}));
    QCOMPARE(gate.started.load(), 2);
}

void TestDiffViewer::outlivesItsBuild()
{
    // Declared before the pane and alive until the end of the test, since the worker goes on using
    // it after the pane is gone.
    Gate gate;
    auto *viewer = new DiffViewer;
    viewer->setBuilder(gate.builder());
    viewer->setCompareText(numbers(10));
    // The build has to be running before the pane is deleted; otherwise this wouldn't be a
    // deletion in the middle of a build, and `sawStop` might never be set.
    QVERIFY(TestEnvironment::waitFor([&] { return gate.started == 1; }));
    delete viewer;
    gate.release();
    // An idle pool means that the builder has returned. Only then is `sawStop` final, and only
    // then may the gate go out of scope.
    QVERIFY(TestEnvironment::waitFor([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QVERIFY(gate.sawStop);
    QTest::qWait(20); // nothing is delivered to the deleted pane
}

void TestDiffViewer::emptyTextsBuildOnce()
{
    // Declared before the pane, which holds a builder that refers to it.
    std::atomic<int> builds = 0;
    DiffViewer viewer;
    viewer.setBuilder([&](const LineDiff::Input &input, const LineDiff::Progress &, const std::atomic<bool> *) {
        ++builds;
        return LineDiff::build(input);
    });
    viewer.resize(300, 200);
    viewer.show();
    // No text has been set: showing the pane is enough to start its one build.
    QVERIFY(TestEnvironment::waitFor([&] { return builds == 1 && !viewer.isLoading(); }));
    for (int paint = 0; paint < 5; ++paint) {
        // An empty row list is a finished result here. If painting took it for "not built yet",
        // each repaint would start another build and the count would pass 1; the short wait gives
        // such a build time to start.
        viewer.repaint();
        QTest::qWait(10);
    }
    QCOMPARE(builds.load(), 1);
    QVERIFY(viewer.diffs().isEmpty());
}

void TestDiffViewer::survivesAFailedBuild()
{
    // Running out of memory on the worker ends that build, not the program.
    Fixture fixture(numbers(10), numbersWithFive(), 1);
    DiffViewer &viewer = *fixture.viewer;
    // The return type is spelled out because a body that only throws would make the lambda return
    // void, which doesn't fit the builder type.
    viewer.setBuilder([](const LineDiff::Input &, const LineDiff::Progress &, const std::atomic<bool> *)
                          -> std::optional<QList<DiffRange>> { throw std::bad_alloc(); });
    viewer.setCompareText(numbers(10));
    // Loading has to end after a failure too, or this wait would run out.
    QVERIFY(fixture.waitForRows());
    QVERIFY(!viewer.buildError().isEmpty());
    QCOMPARE(viewer.diffs().size(), 5); // the rows shown before stay

    viewer.setBuilder([](const LineDiff::Input &input, const LineDiff::Progress &, const std::atomic<bool> *) {
        return LineDiff::build(input);
    });
    // The same text the failed build was given. It has to be built this time, and the success has
    // to clear the error.
    viewer.setCompareText(numbers(10));
    QVERIFY(fixture.waitForRows());
    QVERIFY(viewer.buildError().isEmpty());
    QCOMPARE(viewer.diffs().size(), 10);
}

void TestDiffViewer::placesRowsAndPaintsForAHost()
{
    Fixture fixture(numbers(200), numbers(200) + QStringLiteral("\nmore"));
    DiffViewer &viewer = *fixture.viewer;
    const double h = viewer.lineHeight();
    const QList<DiffRange> &rows = viewer.diffs();
    QCOMPARE(rows.size(), 201);
    // Every row learns where the paint put it, in view or not.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Bounds stack without gaps from y = 0 and span the pane's 500 points, so row 3 covers 3h
        // to 4h. Rows far below the 300-point view have them too.
        QCOMPARE(rows[i].Bounds, std::optional<QRectF>(QRectF(0, double(i) * h, 500, h)));
        QCOMPARE(rows[i].LineEnd + rows[i].DestinationLineEnd + rows[i].FoldStartLine + rows[i].FoldEndLine, 0);
    }

    // The row under a point by those rectangles: the upper row on a shared
    // edge, nothing above or below the pane.
    qsizetype index = 99;
    // 4h is both the bottom of row 3 and the top of row 4, and the upper row wins. The result is
    // compared by address: it points into the pane's own list and not to a copy.
    QCOMPARE(viewer.diffRangeFromPoint(10, 4 * h, &index), &rows[3]);
    QCOMPARE(index, 3);
    // A miss returns null and also sets the index to -1, so an old index can't be mistaken for a
    // hit.
    QVERIFY(!viewer.diffRangeFromPoint(10, -1, &index));
    QCOMPARE(index, -1);
    // The index argument may be left out.
    QVERIFY(!viewer.diffRangeFromPoint(10, viewer.height() + 1));
    // Rows of a build that no paint has seen (the pane is hidden) are not found.
    fixture.parent.hide();
    viewer.setCompareText(numbers(200) + QStringLiteral("\nother"));
    // Waits on isLoading directly and not through waitForRows, whose grab would paint the pane and
    // give the new rows their bounds.
    QVERIFY(TestEnvironment::waitFor([&] { return !viewer.isLoading(); }));
    QVERIFY(!viewer.diffRangeFromPoint(10, 4 * h, &index));
    QCOMPARE(index, -1);

    // Painted for a host: the same picture at the picture's size, the rows
    // placed there, the bars' ranges fitted but no bar shown.
    viewer.verticalScrollBar()->hide();
    // Smaller than the pane in both directions, so that bounds and scroll ranges taken from the
    // widget's size would show up as wrong.
    QImage picture(300, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    viewer.Paint(painter);
    painter.end();
    QCOMPARE(QColor(picture.pixel(2, 2)), QColor(0xF6F8FA)); // the gutter
    QCOMPARE(viewer.diffs()[3].Bounds, std::optional<QRectF>(QRectF(0, 3 * h, 300, h)));
    // One point below the edge shared with row 2, where the upper row would win.
    QCOMPARE(viewer.diffRangeFromPoint(10, 3 * h + 1), &viewer.diffs()[3]);
    // The height of all 201 rows less the 100 points of the picture, not the 300 of the pane.
    QCOMPARE(viewer.verticalScrollBar()->maximum(), int(201 * h - 100));
    QVERIFY(viewer.verticalScrollBar()->isHidden());
    QVERIFY(viewer.horizontalScrollBar()->isHidden());
}

void TestDiffViewer::tellsItsHostWhenItOpensAndCloses()
{
    QWidget host;
    auto *viewer = new DiffViewer(&host);
    viewer->setCompareText(numbers(3));
    int opened = 0;
    QList<qsizetype> rowsWhenClosing;
    connect(viewer, &DiffViewer::Opening, this, [&] { ++opened; });
    // The handler reads the rows, so the signal has to come while the pane can still answer. The
    // count of 3 at the end shows that its rows were still there.
    connect(viewer, &DiffViewer::Closing, this, [&] { rowsWhenClosing << viewer->diffs().size(); });
    host.show();
    QVERIFY(TestEnvironment::waitFor([&] { return opened == 1 && !viewer->isLoading(); }));
    // Hiding and showing again is neither an opening nor a closing: the first signal stays at one,
    // and the second waits for the deletion.
    host.hide();
    host.show();
    QTest::qWait(10);
    QCOMPARE(opened, 1);
    QVERIFY(rowsWhenClosing.isEmpty());
    delete viewer;
    QCOMPARE(rowsWhenClosing, QList<qsizetype>{3});
}

void TestDiffViewer::keys_data()
{
    QTest::addColumn<Rows>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<Rows>("after");
    // "handled" means that the key did not reach the parent.
    QTest::addColumn<bool>("handled");
    // Twenty unchanged rows.
    QTest::newRow("Down with nothing selected") << Rows{} << int(Qt::Key_Down) << false << Rows{0} << true;
    // With nothing selected, Up starts from the end and Down from the beginning.
    QTest::newRow("Up with nothing selected") << Rows{} << int(Qt::Key_Up) << false << Rows{19} << true;
    // At either end the arrow changes nothing and goes on to the parent.
    QTest::newRow("Up at the first row") << Rows{0} << int(Qt::Key_Up) << false << Rows{0} << false;
    QTest::newRow("Down at the last row") << Rows{19} << int(Qt::Key_Down) << false << Rows{19} << false;
    // Both plain arrows start from the highest selected row, here 7, so Up gives 6 and Down gives
    // 8, and the rest of the range is dropped.
    QTest::newRow("Up from a range") << range(3, 7) << int(Qt::Key_Up) << false << Rows{6} << true;
    QTest::newRow("Down from a range") << range(3, 7) << int(Qt::Key_Down) << false << Rows{8} << true;
    QTest::newRow("Shift+Down grows the range") << range(3, 7) << int(Qt::Key_Down) << true << range(3, 8) << true;
    // Row 6 is added, which is selected already. The selection looks the same, but the key still
    // counts as handled.
    QTest::newRow("Shift+Up adds a selected row") << range(3, 7) << int(Qt::Key_Up) << true << range(3, 7) << true;
    QTest::newRow("Right on a row that is no fold") << Rows{4} << int(Qt::Key_Right) << false << Rows{4} << false;
    QTest::newRow("Left with nothing selected") << Rows{} << int(Qt::Key_Left) << false << Rows{} << false;
    QTest::newRow("other keys pass on") << Rows{4} << int(Qt::Key_X) << false << Rows{4} << false;
}

void TestDiffViewer::keys()
{
    QFETCH(Rows, before);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(bool, handled);
    Fixture fixture(numbers(20), numbers(20));
    select(*fixture.viewer, before);
    QTest::keyClick(fixture.viewer, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QTEST(fixture.selected(), "after");
    // An empty record in the parent has to match "handled" exactly, so a key that is wrongly
    // swallowed fails the test as much as one wrongly passed on.
    QCOMPARE(fixture.parent.passedOn.isEmpty(), handled);
}

void TestDiffViewer::arrowsAfterTheRowsShrank_data()
{
    QTest::addColumn<Rows>("before"); // of twenty rows; ten stay
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<Rows>("after");
    // Row 15 no longer exists, so the arrows act as if nothing were selected: Down gives the first
    // row, Up the last one shown, 9.
    QTest::newRow("Down from a row that is gone") << Rows{15} << int(Qt::Key_Down) << false << Rows{0};
    QTest::newRow("Up from a row that is gone") << Rows{15} << int(Qt::Key_Up) << false << Rows{9};
    // Shift adds to the selection, so the position that is gone stays in it beside the new row 0.
    QTest::newRow("Shift+Down from a row that is gone") << Rows{15} << int(Qt::Key_Down) << true << Rows{0, 15};
    // Row 4 is the highest selected row still shown, so Down gives 5, and both old positions are
    // dropped.
    QTest::newRow("Down from the highest row still there") << Rows{4, 15} << int(Qt::Key_Down) << false << Rows{5};
}

// Positions left past the last row by a rebuild with fewer rows stay
// selected, but the arrows go from the rows shown.
void TestDiffViewer::arrowsAfterTheRowsShrank()
{
    QFETCH(Rows, before);
    QFETCH(int, key);
    QFETCH(bool, shift);
    Fixture fixture(numbers(20), numbers(20));
    select(*fixture.viewer, before);
    fixture.viewer->setBaseText(numbers(10));
    fixture.viewer->setCompareText(numbers(10));
    QVERIFY(fixture.waitForRows());
    QCOMPARE(fixture.viewer->diffs().size(), 10);
    // Checks the starting point: the rebuild itself must not have trimmed the selection.
    QCOMPARE(fixture.selected(), before);
    QTest::keyClick(fixture.viewer, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QTEST(fixture.selected(), "after");
    QVERIFY(fixture.parent.passedOn.isEmpty());
}

void TestDiffViewer::pointer_data()
{
    // Each step: "p" press, "c" Control-press, "s" Shift-press, "x" both, "d"
    // drag to, "r" release, then the row.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<Rows>("selection");
    QTest::addColumn<qsizetype>("anchor");
    QTest::newRow("press") << "p5" << Rows{5} << qsizetype(5);
    QTest::newRow("press replaces") << "p2 r p5" << Rows{5} << qsizetype(5);
    // Shift leaves the anchor at 2, so another Shift-press would again select from there.
    QTest::newRow("Shift-press selects from the anchor") << "p2 r s5" << range(2, 5) << qsizetype(2);
    QTest::newRow("Shift-press upward") << "p6 r s3" << range(3, 6) << qsizetype(6);
    QTest::newRow("Control-press adds") << "p2 r c5" << Rows{2, 5} << qsizetype(5);
    // Row 2 is selected, 5 is added, then 2 is removed. The anchor follows the last Control-press
    // even though that press removed its row.
    QTest::newRow("Control-press removes") << "p2 r c5 r c2" << Rows{5} << qsizetype(2);
    QTest::newRow("Shift and Control count as Shift") << "p2 r x5" << range(2, 5) << qsizetype(2);
    QTest::newRow("Shift without an anchor is a press") << "s5" << Rows{5} << qsizetype(5);
    QTest::newRow("drag selects from the anchor") << "p2 d6" << range(2, 6) << qsizetype(2);
    // The first drag selects 6 to 8, the second 3 to 6: each drag selects anew from the anchor, so
    // 7 and 8 are dropped.
    QTest::newRow("drag back over the anchor") << "p6 d8 d3" << range(3, 6) << qsizetype(6);
    // Only rows 0 to 19 exist, so the point for row 40 lies below them all.
    QTest::newRow("a press below the rows changes nothing") << "p2 r p40" << Rows{2} << qsizetype(2);
    QTest::newRow("no drag after the release") << "p2 r d6" << Rows{2} << qsizetype(2);
}

void TestDiffViewer::pointer()
{
    QFETCH(QString, steps);
    Fixture fixture(numbers(20), numbers(20));
    DiffViewer &viewer = *fixture.viewer;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QChar kind = step.at(0);
        // A plain "r" has no number, which reads as 0, so the release happens over row 0.
        const QPoint at = fixture.rowPoint(step.mid(1).toInt());
        if (kind == QLatin1Char('r')) {
            QTest::mouseRelease(&viewer, Qt::LeftButton, {}, at);
        } else if (kind == QLatin1Char('d')) {
            // Built by hand so that the event says the left button is held. It says so even in the
            // step after a release, so the pane has to remember for itself that the drag has
            // ended.
            QMouseEvent move(QEvent::MouseMove, at, viewer.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&viewer, &move);
        } else {
            const Qt::KeyboardModifiers modifiers = kind == QLatin1Char('c')   ? Qt::ControlModifier
                                                    : kind == QLatin1Char('s') ? Qt::ShiftModifier
                                                    : kind == QLatin1Char('x') ? (Qt::ControlModifier | Qt::ShiftModifier)
                                                                               : Qt::NoModifier;
            QTest::mousePress(&viewer, Qt::LeftButton, modifiers, at);
        }
    }
    QTEST(fixture.selected(), "selection");
    QTEST(viewer.selection().anchor(), "anchor");
}

void TestDiffViewer::copiesInRowOrder_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<qint64>("context");
    QTest::addColumn<Rows>("order");
    QTest::addColumn<QString>("text");
    // Selected as 9, 4, 2 and copied as 2, 4, 9. Unchanged lines start with a space where changed
    // ones have their marker.
    QTest::newRow("rows in display order") << numbers(10) << numbersWithFive() << qint64(-1) << Rows{9, 4, 2}
                                           << QStringLiteral(" 3\n~5  ->  five\n 10");
    // The moved line b has two rows: 1, where it left, and 4, where it arrived. Each names the
    // line number on the other side.
    QTest::newRow("moved lines and folds")
        << QStringLiteral("a\nb\nc\nd") << QStringLiteral("a\nc\nd\nb") << qint64(-1) << Rows{4, 1, 0}
        << QStringLiteral(" a\n\u2190b (Moved to line 4)\n\u2192b (Moved from line 2)");
    QTest::newRow("fold rows have no marker") << numbers(10) << numbersWithFive() << qint64(0) << Rows{0, 1, 2}
                                              << QStringLiteral("4 hidden lines...\n~5  ->  five\n5 hidden lines...");
    QTest::newRow("rows past the end are skipped")
        << numbers(10) << numbersWithFive() << qint64(0) << Rows{1, 7} << QStringLiteral("~5  ->  five");
}

void TestDiffViewer::copiesInRowOrder()
{
    QFETCH(QString, base);
    QFETCH(QString, compare);
    QFETCH(qint64, context);
    QFETCH(Rows, order);
    Fixture fixture(base, compare, context);
    // A known text, so that a copy that does nothing can't pass on something left in the clipboard
    // earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    fixture.viewer->SelectLine(order.first(), false);
    for (const qsizetype row : order)
        fixture.viewer->SelectLine(row, true);
    if (order.contains(7)) // a position from an earlier, longer row list
        QCOMPARE(fixture.viewer->diffs().size(), 3);
    QTest::keyClick(fixture.viewer, Qt::Key_C, Qt::ControlModifier);
    QTEST(QGuiApplication::clipboard()->text(), "text");
}

void TestDiffViewer::contextMenu()
{
    Fixture fixture(numbers(20), numbers(20));
    DiffViewer &viewer = *fixture.viewer;
    select(viewer, Rows{2, 3});

    // Chooses `item` in the menu that pops up, recording which items it offered.
    QStringList offered;
    // Has to be called before the press: the menu runs its own event loop inside it, so the press
    // returns only once the menu has closed. The timer fires in that inner loop.
    const auto choose = [&](const QString &item) {
        // `item` is captured by value because this function has returned by the time the timer
        // fires; `offered` lives in the test and is captured by reference.
        QTimer::singleShot(50, [&offered, item] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            offered.clear();
            for (QAction *action : menu->actions())
                offered << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            for (QAction *action : menu->actions())
                if (action->text() == item)
                    action->trigger();
            // Ends the menu's event loop. For "none", which matches no item, this is the only
            // thing that closes the menu.
            menu->close();
        });
    };

    // On a selected row the selection stays.
    choose(QStringLiteral("none"));
    QTest::mousePress(&viewer, Qt::RightButton, {}, fixture.rowPoint(3));
    QCOMPARE(offered, (QStringList{"Copy", "Select All"}));
    QCOMPARE(fixture.selected(), (Rows{2, 3}));

    // On another row it selects that row first.
    choose(QStringLiteral("Copy"));
    QTest::mousePress(&viewer, Qt::RightButton, {}, fixture.rowPoint(7));
    QCOMPARE(fixture.selected(), Rows{7});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" 8"));

    choose(QStringLiteral("Select All"));
    QTest::mousePress(&viewer, Qt::RightButton, {}, fixture.rowPoint(7));
    QCOMPARE(fixture.selected(), range(0, 19));
    QCOMPARE(viewer.selection().anchor(), 0);
}

void TestDiffViewer::foldsOpenAndClose()
{
    // Five rows: a fold over 1 to 3, then 4, the changed 5, 6, and a fold over 7 to 10.
    Fixture fixture(numbers(10), numbersWithFive(), 1);
    DiffViewer &viewer = *fixture.viewer;
    viewer.SelectLine(2, false);

    // A press on a fold row opens it and leaves the selection alone.
    QTest::mousePress(&viewer, Qt::LeftButton, Qt::ShiftModifier, fixture.rowPoint(0));
    // Takes the number of the fold and not of the row: fold 1 is at row 4 while fold 0 is closed,
    // and at row 7 while it is open.
    QVERIFY(viewer.isFoldOpen(0));
    QVERIFY(fixture.waitForRows());
    // The fold's own row stays as a header and its three lines follow, so five rows become eight.
    QCOMPARE(viewer.diffs().size(), 8);
    QCOMPARE(viewer.diffs()[0].Content, QStringLiteral("Collapse 3 context lines"));
    QCOMPARE(viewer.diffs()[1].Content, QStringLiteral("1"));
    QCOMPARE(fixture.selected(), Rows{2});
    QTest::mouseRelease(&viewer, Qt::LeftButton, {}, fixture.rowPoint(0));

    // Left on the highest selected fold row closes it and selects that row.
    viewer.SelectLine(7, false);
    QTest::keyClick(&viewer, Qt::Key_Left);
    // Left on a fold that is closed already has nothing to do and goes to the parent.
    QVERIFY(fixture.parent.passedOn.contains(Qt::Key_Left)); // row 7 is the second fold, closed
    viewer.SelectLine(0, false);
    QTest::keyClick(&viewer, Qt::Key_Left);
    QVERIFY(!viewer.isFoldOpen(0));
    QVERIFY(fixture.waitForRows());
    QCOMPARE(viewer.diffs().size(), 5);
    QCOMPARE(fixture.selected(), Rows{0});

    // Right opens the second fold; Right again is not handled.
    viewer.SelectLine(4, false);
    // Forgets the Left passed on above, so that the last check sees only the second Right.
    fixture.parent.passedOn.clear();
    QTest::keyClick(&viewer, Qt::Key_Right);
    QVERIFY(viewer.isFoldOpen(1));
    QVERIFY(fixture.waitForRows());
    QCOMPARE(viewer.diffs().last().Content, QStringLiteral("10"));
    QCOMPARE(fixture.selected(), Rows{4});
    QTest::keyClick(&viewer, Qt::Key_Right);
    QCOMPARE(fixture.parent.passedOn, QList<int>{Qt::Key_Right});
}

void TestDiffViewer::scrollsToRows()
{
    Fixture fixture(numbers(200), numbers(200));
    DiffViewer &viewer = *fixture.viewer;
    const double h = viewer.lineHeight();
    QVERIFY(viewer.verticalScrollBar()->maximum() > 0);

    // Row 100 ends at 101h, so the offset is 101h less the pane's height: the smallest scroll that
    // shows the whole row.
    viewer.ScrollTo(100, false); // below the view: its bottom at the bottom edge
    QCOMPARE(viewer.verticalOffset(), int(101 * h - viewer.height()));
    const int offset = viewer.verticalOffset();
    viewer.ScrollTo(99, true); // in view already
    QCOMPARE(viewer.verticalOffset(), offset);
    // The row just above the first one in view. With a line height of 20 and an offset of 1720,
    // the first is 86 and this is 85, which scrolls to 1700.
    const qsizetype above = qsizetype(offset / h) - 1;
    viewer.ScrollTo(above, true); // close: jumps, its top at the top edge
    QCOMPARE(viewer.verticalOffset(), int(above * h));
    viewer.ScrollTo(500, false); // no such row
    QCOMPARE(viewer.verticalOffset(), int(above * h));

    viewer.ScrollTo(10, true); // far: glides there
    // Still short of the target right after the call, which is what tells a glide from a jump.
    QVERIFY(viewer.verticalOffset() > int(10 * h));
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.verticalOffset() == int(10 * h); }));

    // Up and Down bring the row they select into view.
    viewer.SelectLine(10, false);
    // Thirty presses from row 10 select row 40, which ends at 41h. The view may still be gliding
    // when the last press returns, hence the wait.
    for (int press = 0; press < 30; ++press)
        QTest::keyClick(&viewer, Qt::Key_Down);
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.verticalOffset() == int(41 * h - viewer.height()); }));
}

void TestDiffViewer::wheelScrolls()
{
    Fixture fixture(numbers(200), numbers(200));
    DiffViewer &viewer = *fixture.viewer;
    const auto wheel = [&](int notches) {
        // A notch is 120 units of angle, and a negative angle scrolls down.
        QWheelEvent event(QPointF(100, 100), viewer.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&viewer, &event);
        return event.isAccepted();
    };
    QVERIFY(wheel(-2));
    // Two notches make 36 points, 18 for each.
    QCOMPARE(viewer.verticalOffset(), 36);
    // Five notches up would go past the top, so the offset stops at 0; the event still counts as
    // accepted because the view moved.
    QVERIFY(wheel(5));
    QCOMPARE(viewer.verticalOffset(), 0);

    // The overlay bar shows with scrolling and hides once scrolling has stopped.
    QVERIFY(viewer.verticalScrollBar()->isVisible());
    // Started just after the last scroll, to show that the bar stays for a while and isn't hidden
    // at once.
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.verticalScrollBar()->isHidden(); }));
    QVERIFY(quiet.elapsed() >= 1400);

    Fixture shortList(numbers(3), numbers(3));
    QVERIFY(shortList.viewer->verticalScrollBar()->isHidden());
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shortList.viewer, &event);
    QVERIFY(!event.isAccepted()); // nothing to scroll: left to the parent

    // A changed row wider than the pane: Shift with the wheel brings its end
    // into view, as a sideways wheel does.
    const QString line = QStringLiteral("The version string comes from the build: a release built from a tag called v1.1.1");
    Fixture wide(line, QString(line).replace(QStringLiteral("a tag called"), QStringLiteral("the tag")));
    // The sideways scroll below needs a range to move in.
    QVERIFY(wide.viewer->horizontalScrollBar()->maximum() > 0);
    QWheelEvent sideways(QPointF(100, 10), wide.viewer->mapToGlobal(QPointF(100, 10)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wide.viewer, &sideways);
    QVERIFY(sideways.isAccepted());
    // One notch moves the view 20 points sideways, and the vertical offset stays as it was.
    QCOMPARE(wide.viewer->horizontalOffset(), 20);
    QCOMPARE(wide.viewer->verticalOffset(), 0);
}

void TestDiffViewer::dragScrollsAtTheEdges()
{
    Fixture fixture(numbers(200), numbers(200));
    DiffViewer &viewer = *fixture.viewer;
    const auto drag = [&](double y) {
        const QPointF at(200, y);
        QMouseEvent move(QEvent::MouseMove, at, viewer.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&viewer, &move);
    };
    // Row 2 becomes the anchor that both drags below select from.
    QTest::mousePress(&viewer, Qt::LeftButton, {}, fixture.rowPoint(2));
    drag(viewer.height() + 40); // below the pane: scrolls down 30 points a tick
    // No further mouse event is sent while this waits, so the scrolling has to go on by itself
    // with the pointer held still.
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.verticalOffset() > 200; }));
    drag(viewer.height() / 2.0); // back inside: stops
    const int stopped = viewer.verticalOffset();
    QTest::qWait(100);
    QCOMPARE(viewer.verticalOffset(), stopped);
    // The view has moved under the pointer, so the row there is worked out from the offset at
    // which the scrolling stopped.
    const qsizetype under = DiffGeometry::lineIndexAtY(viewer.height() / 2.0, stopped, viewer.lineHeight(), 200);
    QCOMPARE(fixture.selected(), range(2, under));

    drag(0); // at the top edge: scrolls back up
    QVERIFY(TestEnvironment::waitFor([&] { return viewer.verticalOffset() < stopped - 50; }));
    QTest::mouseRelease(&viewer, Qt::LeftButton, {}, QPoint(200, 0));
    const int released = viewer.verticalOffset();
    QTest::qWait(100);
    QCOMPARE(viewer.verticalOffset(), released);
    const qsizetype top = DiffGeometry::lineIndexAtY(0, released, viewer.lineHeight(), 200);
    // How far the view got back up depends on timing, so the top row can be on either side of the
    // anchor, and the range is ordered here.
    QCOMPARE(fixture.selected(), range(std::min<qsizetype>(2, top), std::max<qsizetype>(2, top)));
}

void TestDiffViewer::followsTheAppearance()
{
    Fixture fixture(numbers(3), numbers(3));
    KorvantiColors::MacOS::setDarkModeOverride(false);
    QImage image = fixture.viewer->grab().toImage();
    // A point well to the right of the short text, so it shows plain row background; x = 2 is in
    // the gutter.
    QCOMPARE(QColor(image.pixel(400, 5)), QColor(0xFFFFFF));
    QCOMPARE(QColor(image.pixel(2, 5)), QColor(0xF6F8FA));
    // The same pane is painted again with no new text or build, so the colours have to be looked
    // up at each paint.
    KorvantiColors::MacOS::setDarkModeOverride(true);
    image = fixture.viewer->grab().toImage();
    QCOMPARE(QColor(image.pixel(400, 5)), QColor(0x0D1117));
    QCOMPARE(QColor(image.pixel(2, 5)), QColor(0x161B22));
}

void TestDiffViewer::writesPdf()
{
    QTemporaryDir folder;
    // The system's default paper, as libpaper names it.
    qputenv("PAPERSIZE", "letter");
    // A changed line, folds, and a line far longer than a page holds.
    QString longLine;
    for (int word = 0; word < 2500; ++word)
        longLine += QStringLiteral("word%1 ").arg(word);
    // A last word that occurs nowhere else, so finding it in the PDF shows that the row was
    // written to its end.
    longLine += QStringLiteral("theveryend");
    Fixture fixture(numbers(10) + QStringLiteral("\n11"), numbersWithFive() + QStringLiteral("\n") + longLine, 1);
    DiffViewer &viewer = *fixture.viewer;

    Dialogs::FileRequest asked;
    Dialogs::Responder responder;
    responder.saveFile = [&](const Dialogs::FileRequest &request) {
        asked = request;
        // A name without an extension: the file opened below has to be diff.pdf.
        return folder.filePath(QStringLiteral("diff"));
    };
    Dialogs::setResponder(responder);
    QVERIFY(viewer.PrintToPDF());
    QCOMPARE(asked.title, QStringLiteral("Print to PDF"));
    QCOMPARE(asked.filters.value(0).extensions, QStringList{".pdf"});
    QVERIFY(asked.suggestedName.isEmpty());

    QFile file(folder.filePath(QStringLiteral("diff.pdf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // The newline keeps "/Type /Pages", the page tree, out of the count.
    QVERIFY(pdf.count("/Type /Page\n") >= 3); // the long row goes on over further pages
    // Letter paper is 612 points wide and A4 paper 595, so the width alone tells them apart.
    QVERIFY(pdf.contains("/MediaBox [0 0 612"));
    const QString text = PdfText::extract(pdf);
    QVERIFY2(text.contains(QStringLiteral("3 hidden lines...")), qPrintable(text.left(500)));
    QVERIFY(text.contains(QStringLiteral("five")));
    QVERIFY(text.contains(QStringLiteral("theveryend"))); // the end of the long row is not lost

    // Where the default paper is A4, so is the diff's, as every other PDF.
    qputenv("PAPERSIZE", "a4");
    QVERIFY(viewer.PrintToPDF(folder.filePath(QStringLiteral("a4.pdf"))));
    QFile a4(folder.filePath(QStringLiteral("a4.pdf")));
    QVERIFY(a4.open(QIODevice::ReadOnly));
    QVERIFY(a4.readAll().contains("/MediaBox [0 0 595"));
    qunsetenv("PAPERSIZE");

    // With no rows the dialog still asks, and nothing is written.
    Fixture empty{QString(), QString()};
    QVERIFY(empty.viewer->diffs().isEmpty());
    // Cleared so that the title checked below can only come from the second dialog.
    asked = {};
    responder.saveFile = [&](const Dialogs::FileRequest &request) {
        asked = request;
        return folder.filePath(QStringLiteral("empty.pdf"));
    };
    Dialogs::setResponder(responder);
    QVERIFY(!empty.viewer->PrintToPDF());
    QCOMPARE(asked.title, QStringLiteral("Print to PDF"));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("empty.pdf"))));
    QVERIFY(!empty.viewer->Print()); // no print dialog either
}

// On paper each kind of row has its marker in the marker column, in its
// colour, on its fill; both places of a moved line are "m"; unchanged rows
// have neither. The numbers stand in their two columns.
void TestDiffViewer::pdfMarksEachKind()
{
    QTemporaryDir folder;
    Fixture fixture(QStringLiteral("same\nold\nmoved\ngone\nend"), QStringLiteral("same\nnew\nend\nmoved\nadded"));
    const QString file = folder.filePath(QStringLiteral("kinds.pdf"));
    qputenv("PAPERSIZE", "letter");
    QVERIFY(fixture.viewer->PrintToPDF(file));
    qunsetenv("PAPERSIZE");
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const PdfText::Content page = PdfText::read(pdf.readAll());

    const QColor grey(0x787878);
    const QColor black(Qt::black);
    // Text, x and colour of each run in drawing order, one line here for each row. The x values
    // are columns: 36 for base numbers, 76 for compare numbers, 116 for the marker and 131 for the
    // text.
    const QList<std::tuple<QString, double, QColor>> expected{
        {"1", 36, grey}, {"1", 76, grey}, {"same", 131, black},
        {"2", 36, grey}, {"1", 76, grey}, {"-", 116, QColor(0xB40000)}, {"old", 131, black},
        {"3", 36, grey}, {"m", 116, QColor(0x0050B4)}, {"moved (Moved to line 4)", 131, black},
        {"4", 36, grey}, {"2", 76, grey}, {"~", 116, QColor(0x967800)}, {"gone  ->  new", 131, black},
        {"5", 36, grey}, {"3", 76, grey}, {"end", 131, black},
        {"5", 36, grey}, {"4", 76, grey}, {"m", 116, QColor(0x0050B4)}, {"moved (Moved from line 3)", 131, black},
        {"5", 36, grey}, {"5", 76, grey}, {"+", 116, QColor(0x008000)}, {"added", 131, black},
    };
    // Compared first, since the loop indexes the runs by the length of `expected`.
    QCOMPARE(page.runs.size(), expected.size());
    for (qsizetype k = 0; k < expected.size(); ++k) {
        const auto &[text, x, colour] = expected[k];
        QCOMPARE(page.runs[k].text, text);
        QCOMPARE(page.runs[k].x, x);
        QCOMPARE(page.runs[k].colour.rgb(), colour.rgb());
    }

    // One fill a changed row, from margin to margin of the letter page.
    QList<QRgb> fills;
    for (const PdfText::Fill &fill : page.fills) {
        // White fills are not the mark of a changed row and are left out.
        if (fill.colour != QColor(Qt::white)) {
            fills << fill.colour.rgb();
            QCOMPARE(fill.rect.left(), 36.0);
            // The page width less a margin of 36 on each side, 540 points.
            QCOMPARE(fill.rect.width(), 612.0 - 72);
        }
    }
    // In row order: removed, moved away, changed, moved here, added. The two unchanged rows add
    // nothing.
    QCOMPARE(fills, (QList<QRgb>{QColor(0xFFE6E6).rgb(), QColor(0xE6F0FF).rgb(), QColor(0xFFFFC8).rgb(),
                                  QColor(0xE6F0FF).rgb(), QColor(0xE6FFE6).rgb()}));
}

void TestDiffViewer::reportsAFailedPdfWrite()
{
    Fixture fixture(numbers(10), numbersWithFive(), 1);
    QList<Dialogs::Message> shown;
    Dialogs::Responder responder;
    // Stands in for the message box and records it, so the test can go on without anyone pressing
    // a button.
    responder.message = [&](const Dialogs::Message &message) {
        shown << message;
        return Dialogs::Button::Action;
    };
    Dialogs::setResponder(responder);
    QTemporaryDir folder;
    // The folder "missing" is never created, so the file can't be opened for writing.
    QVERIFY(!fixture.viewer->PrintToPDF(folder.filePath(QStringLiteral("missing/diff.pdf"))));
    // One failure has to give exactly one message, and checking the count first also makes the
    // index below valid.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Caution);
    QVERIFY(shown[0].message.contains(QStringLiteral("diff.pdf")));
    QVERIFY(!shown[0].explanation.isEmpty());
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included here,
// after the class.
MARVOLIN_TEST_MAIN(TestDiffViewer)
#include "tst_diffviewer.moc"
