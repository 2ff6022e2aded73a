// Mouse events go through the window system, as a real pointer's do: to the
// widget under the pointer or holding the press, with entering and leaving.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/controls/korvantisplitter.h"
#include "ui/controls/splittergeometry.h"
#include "ui/controls/splitterlooks.h"

#include "testenvironment.h"

#include <QtTest>

namespace {

using Bounds = SplitterGeometry::Bounds;

// These colours differ from one another and from the fixed ones in legend(), so a bevel pixel, an
// unpainted pixel and a fill cannot be taken for each other in looks().
const QColor Background(3, 60, 115);
const QColor DarkBevel(10, 20, 30);
const QColor LightBevel(250, 240, 230);

// The colours a pattern's letters stand for; digits name the colours a case
// gives itself.
QColor legend(QChar letter, const QVariantMap &own)
{
    switch (letter.toLatin1()) {
    case 'b': return Background;
    case 'D': return DarkBevel;
    case 'L': return LightBevel;
    case 'G': return QColor(230, 230, 230);
    case 'K': return QColor(0, 0, 0);
    case 'W': return QColor(255, 255, 255);
    case 'B': return QColor(114, 117, 121);
    case 'H': return QColor(235, 235, 235);
    // A case names its own colours by the digit of the pixel's place in the pattern: in "BH23" the
    // 2 is pixel 2 across the bar. A digit missing from the map gives an invalid colour, so each
    // digit used in a pattern needs an entry.
    default: return own.value(QString(letter)).value<QColor>();
    }
}

// A window of the background colour holding one splitter.
struct Host
{
    QWidget window;
    KorvantiSplitter *splitter;

    // The window paints itself in Background, so a pixel the splitter leaves alone reads as 'b'.
    // The splitter is a child of the window, which deletes it, and sits away from the window's
    // corner so that a mix-up of window and splitter coordinates shows.
    explicit Host(QSize splitterSize)
    {
        window.resize(400, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Background);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        splitter = new KorvantiSplitter(&window);
        splitter->setGeometry(QRect(QPoint(20, 10), splitterSize));
    }
};

} // namespace

// Checks the splitter from the inside out: the drag arithmetic and the orientation rules without a
// widget, then the stored minimums, real drags with their signals, and finally the painted pixels
// of each style at two screen scales.
class TestKorvantiSplitter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set for the whole application before any test builds a splitter, so the bevel lines come
        // out in colours that legend() can recognise.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Dark, DarkBevel);
        palette.setColor(QPalette::Light, LightBevel);
        QApplication::setPalette(palette);
    }

    void dragStep_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("expected");

        // A bar 4 thick with minimums of 50 either side.
        QTest::newRow("free") << 500 << 30 << 1000 << 530;
        // With an extent of 1000 the near edge is kept between 50 and 1000 - 50 = 950. Here 500 -
        // 600 = -100 is below the low bound, so the result is 50.
        QTest::newRow("held at the near minimum") << 500 << -600 << 1000 << 50;
        QTest::newRow("far edge held: near edge at the high bound") << 500 << 600 << 1000 << 950;
        // The far edge decides: 950 + 4 - 3 = 951 is still past the bound of 950, so the bar stays
        // put. One unit more brings the far edge to exactly 950, and the next row moves the bar to
        // 946.
        QTest::newRow("at the far bound, back less than the thickness") << 950 << -3 << 1000 << 950;
        QTest::newRow("at the far bound, back by the thickness") << 950 << -4 << 1000 << 946;
        // An extent of 80 puts the high bound at 80 - 50 = 30, under the low bound of 50. The high
        // bound has to be applied last for the answer to be 30.
        QTest::newRow("no room: the far bound wins") << 40 << 0 << 80 << 30;
        QTest::newRow("no room, moving down") << 30 << 5 << 80 << 30;
        // The high bound is now 600 - 50 = 550, so even a delta of 0 must go through the clamping
        // instead of returning early with 900.
        QTest::newRow("beyond a bound after the holder shrank: a zero step brings it back") << 900 << 0 << 600 << 550;
    }

    void dragStep()
    {
        QFETCH(int, position);
        QFETCH(int, delta);
        QFETCH(int, extent);
        QFETCH(int, expected);
        QCOMPARE(SplitterGeometry::step(position, 4, delta, SplitterGeometry::bounds(extent, 50, 50)), expected);
        // Without a holder the bar goes to 0.
        QCOMPARE(SplitterGeometry::step(position, 4, delta, SplitterGeometry::bounds(std::nullopt, 50, 50)), 0);
    }

    void minimums_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("leftTop");
        QTest::addColumn<int>("rightBottom");
        // A minimum smaller than the bar's thickness is raised, to the thickness on the left or
        // top and to twice the thickness on the right or bottom: 2 on a bar 4 thick gives 4 and 8.
        QTest::newRow("below the thickness") << QSize(4, 142) << 2 << 4 << 8;
        QTest::newRow("one below the thickness") << QSize(4, 142) << 3 << 4 << 8;
        // A value equal to the thickness already counts as large enough, so the right or bottom
        // side keeps 4 and is not doubled to 8.
        QTest::newRow("the thickness") << QSize(4, 142) << 4 << 4 << 4;
        QTest::newRow("above it") << QSize(4, 142) << 7 << 7 << 7;
        QTest::newRow("lying: the height is the thickness") << QSize(300, 4) << 2 << 4 << 8;
        QTest::newRow("thicker bar") << QSize(10, 142) << 2 << 10 << 20;
        QTest::newRow("thicker bar, 4") << QSize(10, 142) << 4 << 10 << 20;
        // 100 by 30 is the size Qt gives a new child widget. Its thickness is 30, so a minimum of
        // 50 set that early is kept as it is.
        QTest::newRow("before its size is set") << QSize(100, 30) << 50 << 50 << 50;
    }

    void minimums()
    {
        QFETCH(QSize, size);
        QFETCH(int, value);
        QFETCH(int, leftTop);
        QFETCH(int, rightBottom);
        KorvantiSplitter splitter;
        // The size comes before the minimums because the setters compare their value with the
        // thickness the bar has at that moment.
        splitter.resize(size);
        splitter.setMinimumLeftTop(value);
        splitter.setMinimumRightBottom(value);
        QCOMPARE(splitter.MinimumLeftTop(), leftTop);
        QCOMPARE(splitter.MinimumRightBottom(), rightBottom);
        // A stored minimum stays what it was when the size changes.
        splitter.resize(size * 3);
        // A 4 by 142 bar is now 12 thick, yet its minimum must still read 4: the raising belongs
        // to the setter, not to the getter or to a resize.
        QCOMPARE(splitter.MinimumLeftTop(), leftTop);
    }

    void orientation()
    {
        QVERIFY(SplitterGeometry::isUpright(QSize(4, 142)));
        QVERIFY(!SplitterGeometry::isUpright(QSize(300, 4)));
        QVERIFY(!SplitterGeometry::isUpright(QSize(20, 20))); // a square bar lies...
        QCOMPARE(SplitterGeometry::hoverCursor(QSize(20, 20)), Qt::SplitHCursor); // ...but shows left-and-right
        QCOMPARE(SplitterGeometry::hoverCursor(QSize(300, 4)), Qt::SplitVCursor);
        QCOMPARE(SplitterGeometry::hoverCursor(QSize(4, 142)), Qt::SplitHCursor);
    }

    void dragRaisesMovingPerStepAndMovedOnce()
    {
        QWidget window;
        window.resize(1000, 300);
        auto *splitter = new KorvantiSplitter(&window);
        splitter->setGeometry(500, 10, 4, 142);
        splitter->setMinimumLeftTop(50);
        splitter->setMinimumRightBottom(50);
        splitter->setStyle(KorvantiSplitter::Styles::Linux);
        QList<int> seenAtMoving;
        int moved = 0;
        // The slot reads the position while the signal is being raised, so the list proves that
        // the bar was moved before Moving went out, not afterwards.
        connect(splitter, &KorvantiSplitter::Moving, this, [&]() { seenAtMoving << splitter->x(); });
        connect(splitter, &KorvantiSplitter::Moved, this, [&]() { ++moved; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A click without motion raises nothing.
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 50));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(2, 50));
        QVERIFY(seenAtMoving.isEmpty());
        QCOMPARE(moved, 0);

        // Positions in the window, as the pointer goes; the bar holds its new
        // place when Moving arrives.
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 50));
        QTest::mouseMove(&window, QPoint(512, 60));
        QTest::mouseMove(&window, QPoint(512, 90)); // across the axis: a step of nothing
        // From 510 the pointer asks for 0 - 2 = -2 and the bar stops at 50. The next move asks for
        // 990 - 2 = 988 and the bar stops at 950, the window's width less the right minimum.
        QTest::mouseMove(&window, QPoint(0, 60)); // held at the minimum
        QTest::mouseMove(&window, QPoint(990, 60)); // held at the far bound
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(990, 60));
        // The second 510 comes from the move across the axis: a step of nothing still raises
        // Moving, while the whole drag raises Moved once, on release.
        QCOMPARE(seenAtMoving, QList<int>({510, 510, 50, 950}));
        QCOMPARE(moved, 1);
        QCOMPARE(splitter->y(), 10);

        // A square bar moves up and down.
        splitter->setGeometry(300, 100, 20, 20);
        // The press is at (305, 105) in the window and the pointer goes to (325, 150). Only the 45
        // down count, giving y = 145, and the 20 to the right are dropped because a square bar
        // lies.
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(&window, QPoint(325, 150));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(325, 150));
        QCOMPARE(splitter->pos(), QPoint(300, 145));
        QCOMPARE(moved, 2);
    }

    void looks_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QStringList>("lines"); // "row N: pattern" or "col N: pattern", in device pixels
        QTest::addColumn<QVariantMap>("colours");

        using S = KorvantiSplitter::Styles;
        // The grip is 14 units long and centred: (142 - 14) / 2 = 64, which is row 128 at scale 2,
        // and it ends at row 155. The rows just outside it pin both ends. The dark lines stay one
        // device pixel wide at either scale.
        QTest::newRow("Linux upright, scale 2") << int(S::Linux) << QSize(4, 142) << 2.0 << false
            << QStringList{"row 127: bbbbbbbb", "row 128: DbbbDbbb", "row 155: DbbbDbbb", "row 156: bbbbbbbb"}
            << QVariantMap();
        // A lying bar is not the upright one with x and y swapped: the grip runs from column 287,
        // not 286, and its dark lines take the lower pixel of each pair, 3 and 7.
        QTest::newRow("Linux lying, scale 2") << int(S::Linux) << QSize(300, 4) << 2.0 << false
            << QStringList{"col 286: bbbbbbbb", "col 287: bbbDbbbD", "col 314: bbbDbbbD", "col 315: bbbbbbbb"}
            << QVariantMap();
        QTest::newRow("Linux upright, scale 1") << int(S::Linux) << QSize(4, 142) << 1.0 << false
            << QStringList{"row 63: bbbb", "row 64: DbDb", "row 77: DbDb", "row 78: bbbb"} << QVariantMap();
        QTest::newRow("Plain lying, scale 1") << int(S::Plain) << QSize(100, 10) << 1.0 << false
            << QStringList{"col 0: DDDDDDDDDD", "col 45: GGGGGGGGGG", "col 46: GDLGDLGDLG", "col 55: GDLGDLGDLG",
                           "col 56: GGGGGGGGGG", "col 99: DDDDDDDDDD"}
            << QVariantMap();
        // The grip begins at row 90, (100 - 10) / 2 = 45 units, so row 89 is the last of plain
        // fill. Dark and light lines are single device pixels even where a unit covers two.
        QTest::newRow("Plain upright, scale 2") << int(S::Plain) << QSize(10, 100) << 2.0 << false
            << QStringList{"row 0: DDDDDDDDDDDDDDDDDDDD", "row 89: GGGGGGGGGGGGGGGGGGGG",
                           "row 100: GGGDGLGGGDGLGGGDGLGG", "row 199: DDDDDDDDDDDDDDDDDDDD"}
            << QVariantMap();
        QTest::newRow("OSX upright, scale 1") << int(S::OSX) << QSize(4, 100) << 1.0 << false
            << QStringList{"row 30: BH23", "row 44: BH23", "row 45: BHKW", "row 54: BHKW", "row 55: BH23"}
            << QVariantMap{{"2", QColor(172, 174, 174)}, {"3", QColor(157, 159, 159)}};
        // The gradient follows the share of the thickness, not the pixel count: pixel 4 of 8 here
        // has the same colour, 172, 174, 174, as pixel 2 of 4 in the upright case at scale 1.
        QTest::newRow("OSX lying, scale 2") << int(S::OSX) << QSize(100, 4) << 2.0 << false
            << QStringList{"col 50: B1H34567", "col 100: B1H3W567"}
            << QVariantMap{{"1", QColor(194, 196, 196)}, {"3", QColor(179, 181, 181)}, {"4", QColor(172, 174, 174)},
                           {"5", QColor(165, 167, 167)}, {"6", QColor(157, 159, 159)}, {"7", QColor(150, 152, 152)}};
        // The dots repeat every five rows, at 25 and 30, and each is three rows tall: one all
        // dark, then two with a light pixel. Rows 28 and 33 show the bare gradient between them.
        QTest::newRow("Blue Office upright, scale 1") << int(S::BlueOffice) << QSize(4, 60) << 1.0 << false
            << QStringList{"row 24: BH23", "row 25: BHKK", "row 26: BHKW", "row 27: BHKW", "row 28: BH23",
                           "row 30: BHKK", "row 31: BHKW", "row 33: BH23"}
            << QVariantMap{{"2", QColor(215, 227, 243)}, {"3", QColor(207, 221, 240)}};
        // Only the gradient changes with the press. The edge lines B and H and the dots keep their
        // colours, which row 25 checks.
        QTest::newRow("Blue Office pressed turns orange") << int(S::BlueOffice) << QSize(4, 60) << 1.0 << true
            << QStringList{"row 28: BH23", "row 25: BHKK"}
            << QVariantMap{{"2", QColor(255, 218, 160)}, {"3", QColor(255, 206, 139)}};
        QTest::newRow("Blue Office lying, scale 2") << int(S::BlueOffice) << QSize(60, 4) << 2.0 << false
            << QStringList{"col 53: BKHKKKK7", "col 55: BKHKKWW7"} << QVariantMap{{"7", QColor(203, 218, 238)}};
        // The column holds a plain int so that a number with no look can be passed. The window's
        // blue must then show through untouched.
        QTest::newRow("a style without a look draws nothing") << 7 << QSize(4, 60) << 1.0 << false
            << QStringList{"row 0: bbbb", "row 30: bbbb"} << QVariantMap();
    }

    void looks()
    {
        QFETCH(int, style);
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        QFETCH(bool, pressed);
        QFETCH(QStringList, lines);
        QFETCH(QVariantMap, colours);

        Host host(size);
        if (!TestEnvironment::placeOnScreen(&host.window, scale))
            QSKIP("no screen at this scale factor");
        host.splitter->setStyle(style);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // The patterns count device pixels, so a window that came up at another scale would fail
        // every line in a misleading way. This stops the case first.
        QCOMPARE(host.splitter->devicePixelRatioF(), scale);
        if (pressed)
            QTest::mousePress(host.splitter, Qt::LeftButton, {}, QPoint(1, 1));

        // The grab comes after the press and before the release, so a pressed case is painted in
        // its pressed look. Image pixels are device pixels, hence the splitter's origin is scaled
        // as well: (20, 10) becomes (40, 20) at scale 2.
        const QImage picture = host.window.grab().toImage();
        const QPoint origin = host.splitter->pos() * scale;
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            const bool column = parts.at(0) == QLatin1String("col");
            // "127:" loses its colon before it is read as a number. A row's index is then a y and
            // its letters run along x; for a column it is the other way round.
            const int index = parts.at(1).chopped(1).toInt();
            const QString pattern = parts.at(2);
            for (int i = 0; i < pattern.size(); ++i) {
                const QPoint at = origin + (column ? QPoint(index, i) : QPoint(i, index));
                const QColor seen = picture.pixelColor(at), wanted = legend(pattern.at(i), colours);
                QVERIFY2(seen.rgb() == wanted.rgb(), qPrintable(QStringLiteral("%1, pixel %2: %3 instead of %4")
                                                                    .arg(line).arg(i).arg(seen.name(), wanted.name())));
            }
        }
        if (pressed)
            QTest::mouseRelease(host.splitter, Qt::LeftButton, {}, QPoint(1, 1));
    }

    void gradientEnds()
    {
        // The near edge takes exactly the near colour; the far colour lies on
        // the line just past the last.
        QImage picture(1, 4, QImage::Format_ARGB32_Premultiplied);
        SplitterLooks::DrawGradient(picture, QColor(100, 0, 0), QColor(0, 100, 200), true);
        QCOMPARE(picture.pixelColor(0, 0), QColor(0, 100, 200));
        QCOMPARE(picture.pixelColor(0, 3), QColor(75, 25, 50));
    }
};

// The scales are those the looks() rows ask for. Keep the two in step, since looks() skips a row
// that finds no screen at its scale.
MARVOLIN_TEST_MAIN_WITH(TestKorvantiSplitter, TestEnvironment::useScreens({1.0, 2.0}))
#include "tst_korvantisplitter.moc"
