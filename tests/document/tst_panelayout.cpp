/*
 * Checks the exact rectangles and visibility flags that PaneLayout::compute returns for a document
 * size, a view number and remembered split positions. The input is a plain struct, so the tests
 * need no widgets. A function ending in _data fills the rows, and the function of the same name
 * without the ending runs once per row. The expected heights come in bands: toolbar and find bar
 * are taken from the top, the diff pane and its splitter from the bottom, and the pane area gets
 * what is left.
 */
#include "document/panelayout.h"

#include "testenvironment.h"

#include <QtTest>

// The pane layout of the three views: the Part's worked example, the split and
// diff sizes, and what hides where.
class TestPaneLayout : public QObject
{
    Q_OBJECT

    static PaneLayout::Input input(int width, int height, int view)
    {
        // Fields not set here keep the struct's defaults. The expectations below count on those
        // meaning an editable document, find bar and diff off, and no diff height remembered.
        PaneLayout::Input in;
        in.width = width;
        in.height = height;
        in.view = view;
        return in;
    }

private Q_SLOTS:
    void sideBySide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lastHorzPosition");
        QTest::addColumn<QRect>("viewer");
        QTest::addColumn<QRect>("splitter");
        QTest::addColumn<QRect>("editor");

        // A position of -1 means no split has been dragged yet. The splitter is 4 wide, so each
        // side gets (1000 - 4) / 2 = 498.
        QTest::newRow("centred, even width") << 1000 << -1 << QRect(0, 0, 498, 670) << QRect(498, 0, 4, 670)
                                             << QRect(502, 0, 498, 670);
        QTest::newRow("centred, odd width: the preview takes the extra point")
            << 1001 << -1 << QRect(0, 0, 499, 670) << QRect(499, 0, 4, 670) << QRect(503, 0, 498, 670);
        QTest::newRow("dragged split stays where it was put") << 1400 << 300 << QRect(0, 0, 300, 670)
                                                              << QRect(300, 0, 4, 670) << QRect(304, 0, 1096, 670);
        // The remembered 600 is kept although the area is only 400 wide. The editor's width stops
        // at 0 instead of becoming 400 - 604 = -204.
        QTest::newRow("a split beyond the area leaves the editor no room")
            << 400 << 600 << QRect(0, 0, 600, 670) << QRect(600, 0, 4, 670) << QRect(604, 0, 0, 670);
    }

    void sideBySide()
    {
        QFETCH(int, width);
        QFETCH(int, lastHorzPosition);
        PaneLayout::Input in = input(width, 700, 2);
        in.lastHorzPosition = lastHorzPosition;
        const PaneLayout::Output out = PaneLayout::compute(in);
        // The toolbar takes 30 of the 700. The pane rectangles below are relative to this area,
        // which is why they start at y 0 and not at 30.
        QCOMPARE(out.paneArea, QRect(0, 30, width, 670));
        QVERIFY(out.viewerVisible && out.splitterHorzVisible && out.editorVisible);
        QTEST(out.viewer, "viewer");
        QTEST(out.splitterHorz, "splitter");
        QTEST(out.editor, "editor");
        QVERIFY(!out.diffVisible);
    }

    // The worked example: find bar shown and the diff pane switched on for the
    // first time in a 1000 x 700 document.
    void findBarAndFirstDiff()
    {
        PaneLayout::Input in = input(1000, 700, 2);
        in.findVisible = true;
        in.diffWanted = true;
        const PaneLayout::Output out = PaneLayout::compute(in);
        QCOMPARE(out.find, QRect(0, 30, 1000, 30));
        QCOMPARE(out.lastDiffHeight, 200);
        QVERIFY(out.diffVisible);
        // Worked up from the bottom: 700 - 200 = 500 for the diff, its splitter 4 above at 496,
        // and the pane area from 60 to 496, which is 436 high.
        QCOMPARE(out.diff, QRect(0, 500, 1000, 200));
        QCOMPARE(out.splitterVert, QRect(0, 496, 1000, 4));
        QCOMPARE(out.paneArea, QRect(0, 60, 1000, 436));
        QCOMPARE(out.viewer.height(), 436);
        QCOMPARE(out.editor.height(), 436);
    }

    void diffHeight_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lastDiffHeight");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("remembered");

        // A first height is a quarter of the document but at least 200: 600 / 4 = 150 is raised to
        // 200, while 1000 / 4 = 250 stands.
        QTest::newRow("first showing, H 600") << 1 << 600 << -1 << true << 200;
        QTest::newRow("first showing, H 1000") << 1 << 1000 << -1 << true << 250;
        QTest::newRow("first showing, H 1001 truncates") << 2 << 1001 << -1 << true << 250;
        QTest::newRow("a remembered height is kept") << 1 << 1000 << 321 << true << 321;
        QTest::newRow("the preview view shows no diff and remembers nothing") << 0 << 1000 << -1 << false << -1;
    }

    void diffHeight()
    {
        QFETCH(int, view);
        QFETCH(int, height);
        QFETCH(int, lastDiffHeight);
        QFETCH(bool, shown);
        PaneLayout::Input in = input(800, height, view);
        in.diffWanted = true;
        in.lastDiffHeight = lastDiffHeight;
        const PaneLayout::Output out = PaneLayout::compute(in);
        QCOMPARE(out.diffVisible, shown);
        QTEST(out.lastDiffHeight, "remembered");
        if (shown) {
            // QRect::bottom() is top + height - 1, so the + 1 gives the edge where the next
            // rectangle starts.
            QCOMPARE(out.diff.bottom() + 1, height);
            QCOMPARE(out.paneArea.bottom() + 1, out.splitterVert.top());
        } else {
            QCOMPARE(out.paneArea.bottom() + 1, height);
        }
    }

    void viewsAndToolbar_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<int>("areaTop");

        QTest::newRow("preview") << 0 << true << true << false << 30;
        QTest::newRow("editor") << 1 << true << false << true << 30;
        QTest::newRow("not editable: no toolbar, the area starts at its top") << 0 << false << true << false << 0;
    }

    void viewsAndToolbar()
    {
        QFETCH(int, view);
        QFETCH(bool, editable);
        PaneLayout::Input in = input(640, 480, view);
        in.editable = editable;
        const PaneLayout::Output out = PaneLayout::compute(in);
        QCOMPARE(out.headerVisible, editable);
        QTEST(out.viewerVisible, "viewer");
        QTEST(out.editorVisible, "editor");
        QVERIFY(!out.splitterHorzVisible);
        QTEST(out.paneArea.top(), "areaTop");
        // A pane shown alone fills the area. Its origin stays 0,0 even where the toolbar moves the
        // area down to 30.
        const QRect shown = out.viewerVisible ? out.viewer : out.editor;
        QCOMPARE(shown, QRect(QPoint(0, 0), out.paneArea.size()));
    }
};

MARVOLIN_TEST_MAIN(TestPaneLayout)
#include "tst_panelayout.moc"
