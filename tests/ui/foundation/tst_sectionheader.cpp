/*
 * Tests a section header whose right-hand grip changes its width, and the drop shadow helper. The
 * header tests go from the width limits, set by calling SplitV directly, to mouse input on a shown
 * window, where the grip must have its bounds before it can be hit. Painting is checked by
 * grabbing the header into an image and sampling pixels. The shadow test works on small images
 * alone and compares cached drawing with uncached drawing.
 */
#include "ui/foundation/dropshadow.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/lswindow.h"
#include "ui/foundation/sectionheader.h"

#include "testenvironment.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace KorvantiColors;

class TestSectionHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widthLimits_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("holderWidth");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("width");
        // The header starts 300 wide at x 0. In a 400 wide window its width is held between 50 and
        // 400 - 50 = 350.
        QTest::newRow("in a window, within") << "window" << 400 << 30 << 330;
        QTest::newRow("in a window, past the right") << "window" << 400 << 100 << 350;
        QTest::newRow("in a window, past the left") << "window" << 400 << -400 << 50;
        // In an 80 wide window the upper limit is 80 - 50 = 30, below the lower limit of 50, and
        // 30 is the result.
        QTest::newRow("limits cross: the upper wins") << "window" << 80 << -400 << 30;
        // The control sits at x 20, and both limits shift by that much: 250 becomes 270 and 50
        // becomes 70.
        QTest::newRow("in a control at 20") << "control" << 300 << 100 << 270;
        QTest::newRow("in a control, past the left") << "control" << 300 << -400 << 70;
        QTest::newRow("without a parent") << "none" << 0 << 50 << 0;
    }

    void widthLimits()
    {
        QFETCH(QString, holder);
        QFETCH(int, holderWidth);
        QFETCH(int, delta);
        QFETCH(int, width);
        QWidget window;
        window.resize(holderWidth, 100);
        auto *control = new QWidget(&window);
        control->setGeometry(20, 0, holderWidth, 50);
        // Lives on the stack because it has no parent; the other two headers are deleted with
        // their window.
        SectionHeader loose;
        SectionHeader *header = holder == QLatin1String("window")    ? new SectionHeader(&window)
                                : holder == QLatin1String("control") ? new SectionHeader(control)
                                                                     : &loose;
        header->resize(300, 30);
        header->SplitV(delta);
        QCOMPARE(header->width(), width);
    }

    void dragTheGrip()
    {
        lsWindow window;
        window.resize(500, 100);
        auto *header = new SectionHeader(&window);
        header->setGeometry(2, 0, 300, 30);
        header->setHasSplitter(true);
        QSignalSpy moving(header, &SectionHeader::Moving);
        QSignalSpy moved(header, &SectionHeader::Moved);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The bounds may not be there yet when the window is exposed, so wait for them before
        // dereferencing.
        QVERIFY(TestEnvironment::waitFor([header]() { return header->splitterBounds().has_value(); }));
        // In the header's own coordinates: the grip starts at 300 - 9 = 291, whatever the header's
        // x of 2 in the window.
        QCOMPARE(*header->splitterBounds(), QRectF(291, 0, 4, 30));

        // Outside the grip: no drag.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(header, QPoint(140, 10));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(140, 10));
        QCOMPARE(header->width(), 300);

        // In the grip without moving sideways: nothing.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(292, 10));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(292, 10));
        // The spies have not been cleared, so this also covers the drag outside the grip above.
        QCOMPARE(moving.count() + moved.count(), 0);

        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(292, 10));
        QTest::mouseMove(header, QPoint(312, 10));
        QTest::mouseMove(header, QPoint(312, 20)); // no horizontal change
        QTest::mouseMove(header, QPoint(302, 20));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(302, 20));
        // The pointer ends 10 to the right of the press, at 302 against 292, so the width is 300 +
        // 10. Each of the two horizontal moves raised Moving, and the release raised Moved once.
        QCOMPARE(header->width(), 310);
        QCOMPARE(moving.count(), 2);
        QCOMPARE(moved.count(), 1);
    }

    void cursorOverTheGrip()
    {
        lsWindow window;
        window.resize(400, 100);
        auto *header = new SectionHeader(&window);
        header->setGeometry(0, 0, 300, 30);
        header->setHasSplitter(true);
        QSignalSpy exits(header, &SectionHeader::MouseExit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(TestEnvironment::waitFor([header]() { return header->splitterBounds().has_value(); }));
        QTest::mouseMove(header, QPoint(292, 10));
        QVERIFY(TestEnvironment::waitFor([header]() { return header->cursor().shape() == Qt::SplitHCursor; }));
        QEvent leave(QEvent::Leave);
        // sendEvent delivers the event before it returns, so the cursor and the signal can be
        // checked without waiting.
        QCoreApplication::sendEvent(header, &leave);
        QCOMPARE(header->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(exits.count(), 1);
    }

    void paintsBandBordersAndCaption()
    {
        lsWindow window;
        window.resize(400, 100);
        auto *header = new SectionHeader(&window);
        header->setGeometry(0, 0, 300, 30);
        // Without a caption the sampled pixels show only the band, its borders and the shadow.
        header->setText(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QImage picture = header->grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        // Takes points and converts them to device pixels, so the checks hold on scaled displays.
        // The image is captured by reference, so the lambda reads the second grab too.
        const auto at = [&picture, scale](int x, int y) { return picture.pixelColor(QPoint(x, y) * scale); };
        // 033C73 desaturated by 15, and that saturated by 20.
        const QColor band(0x144473);
        const QColor border(0x003A73);
        QCOMPARE(at(100, 5).rgb(), band.rgb());
        QCOMPARE(at(298, 10).rgb(), border.rgb()); // one pen width inside the right edge
        QCOMPARE(at(100, 29).rgb(), border.rgb());
        QVERIFY(at(296, 10).lightness() < band.lightness()); // the shadow lies to the left

        // A long caption ends with an ellipsis by W - 10.
        header->setText(QString(200, QLatin1Char('W')));
        picture = header->grab().toImage();
        bool bright = false;
        // One light pixel near the left end proves that the caption is drawn; both loops stop at
        // the first.
        for (int x = 10; x < 40 && !bright; ++x)
            for (int y = 5; y < 25 && !bright; ++y)
                bright = at(x, y).lightness() > 180;
        QVERIFY(bright);
        // The caption has to end by 300 - 10 = 290. Band and border have a lightness of about 67
        // and 57, so anything reaching 150 here would be text.
        for (int x = 291; x < 297; ++x)
            for (int y = 0; y < 28; ++y)
                QVERIFY2(at(x, y).lightness() < 150, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void shadowIsSoftAndOffset()
    {
        QImage dot(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        dot.setPixelColor(5, 5, Qt::white);
        const QImage shadow = DropShadow::shadowOf(dot, Qt::black, 4);
        // The shadow image grows by this much on every side, so the dot at 5,5 lies at 5 + grow.
        const int grow = DropShadow::reach(4);
        QCOMPARE(shadow.size(), QSize(10 + 2 * grow, 10 + 2 * grow));
        const QColor centre = shadow.pixelColor(5 + grow, 5 + grow);
        const QColor aside = shadow.pixelColor(7 + grow, 5 + grow);
        QVERIFY(centre.alpha() > aside.alpha());
        QVERIFY(aside.alpha() > 0);
        QCOMPARE(shadow.pixelColor(0, 0).alpha(), 0);

        QImage canvas(QSize(30, 30), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        DropShadow::draw(g, QPointF(10, 10), dot, QPointF(-2, -2), Qt::black, 1);
        g.end();
        QCOMPARE(canvas.pixelColor(15, 15), QColor(Qt::white));
        // The dot lands at 10 + 5 = 15 and its shadow, offset by -2, at 13.
        QVERIFY(canvas.pixelColor(13, 13).lightness() < 255);

        // A kept shadow paints as a fresh one, and a changed layer, colour or
        // blur makes a new one.
        QImage moved = dot;
        // Filling detaches the copy, so dot keeps its own pixel. The new layer has the same size,
        // so size alone cannot tell the two apart.
        moved.fill(Qt::transparent);
        moved.setPixelColor(2, 7, Qt::white);
        const auto painted = [](const std::function<void(QPainter &)> &paint) {
            QImage canvas(QSize(30, 30), QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::white);
            QPainter g(&canvas);
            paint(g);
            return canvas;
        };
        // One cache serves all the draws, so a stale shadow from an earlier draw would show up as
        // a difference.
        DropShadow::Cache cache;
        const struct {
            const QImage *layer;
            QColor colour;
            qreal blur;
        } draws[] = {{&dot, Qt::black, 4}, {&dot, Qt::black, 4}, {&moved, Qt::black, 4}, {&moved, Qt::red, 4}, {&moved, Qt::red, 2}};
        for (const auto &one : draws) {
            const QImage kept = painted([&](QPainter &g) { cache.draw(g, QPointF(10, 10), *one.layer, QPointF(1, 1), one.colour, one.blur); });
            const QImage fresh = painted([&](QPainter &g) { DropShadow::draw(g, QPointF(10, 10), *one.layer, QPointF(1, 1), one.colour, one.blur); });
            QCOMPARE(kept, fresh);
        }
    }
};

MARVOLIN_TEST_MAIN(TestSectionHeader)
#include "tst_sectionheader.moc"
