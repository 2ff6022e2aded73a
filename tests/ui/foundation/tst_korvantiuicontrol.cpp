/*
 * Drives KorvantiUIControl through real Qt show, paint, resize and mouse events and checks which
 * of its virtual hooks run, and in what order. Probe overrides the hooks and appends a line to one
 * event list, which the tests clear before the step they examine and then compare whole. Parent
 * stands behind the probe to catch presses it turns down. Opening comes first and settles the
 * recorded size; later paints and resize checks compare against that record. The static drawing
 * helpers are tested apart from this, on images alone.
 */
#include "ui/foundation/basecontrol.h"
#include "ui/foundation/baseobject.h"
#include "ui/foundation/korvantiuicontrol.h"

#include "testenvironment.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {

class Probe : public KorvantiUIControl
{
public:
    using KorvantiUIControl::KorvantiUIControl;

    QStringList events;
    // Paints arrive whenever Qt schedules them, so the gesture test turns this off to keep them
    // out of its exact comparisons.
    bool recordPaint = true;
    QSize sizeAtOpening = QSize(40, 30);
    // Returned from PointerDown, where true means the control does not want the press.
    bool refuseDown = false;

protected:
    void Opening() override
    {
        events << QStringLiteral("Opening");
        // Resizing in here shows whether the size is recorded after Opening has run: the probe
        // starts at 10x10 and must be recorded at 40x30.
        resize(sizeAtOpening);
    }
    void Paint(QPainter &g) override
    {
        if (recordPaint)
            events << QStringLiteral("Paint");
        g.fillRect(rect(), Qt::red);
    }
    bool PointerDown(QPointF) override
    {
        events << QStringLiteral("Down");
        return refuseDown;
    }
    bool PointerUp(QPointF) override
    {
        events << QStringLiteral("Up");
        return false;
    }
    void PointerPress(QPointF p) override { events << QStringLiteral("Press(%1,%2)").arg(p.x()).arg(p.y()); }
    void PointerDoublePress(QPointF) override { events << QStringLiteral("DoublePress"); }
    void PointerLongPress(QPointF) override { events << QStringLiteral("LongPress"); }
    void Resized() override { events << QStringLiteral("Resized"); }
};

// Counts the presses that reach it, to see a refused press go on to the parent.
class Parent : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

class TestKorvantiUIControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openingRecordsTheSizeSetThere()
    {
        Parent parent;
        parent.resize(200, 100);
        auto *probe = new Probe(&parent);
        probe->resize(10, 10);
        int hostHeard = 0;
        connect(probe, &KorvantiSuite::BaseCanvas::opened, this, [&hostHeard]() { ++hostHeard; });
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(probe->events.value(0), QStringLiteral("Opening"));
        QCOMPARE(hostHeard, 0); // the subclass took it
        QCOMPARE(*probe->lastSize(), QSizeF(40, 30));
        // The first paint is at the recorded size: no Resized.
        QVERIFY(TestEnvironment::waitFor([probe]() { return probe->events.contains(QStringLiteral("Paint")); }));
        QVERIFY(!probe->events.contains(QStringLiteral("Resized")));

        probe->events.clear();
        // A resize alone reports nothing. The next paint finds 60x30 against the recorded 40x30,
        // draws first and then calls Resized; the second repaint finds the sizes equal and only
        // paints.
        probe->resize(60, 30);
        QVERIFY(!probe->events.contains(QStringLiteral("Resized")));
        // repaint() paints before it returns, so the list can be compared at once.
        probe->repaint();
        QCOMPARE(probe->events, QStringList({"Paint", "Resized"}));
        probe->events.clear();
        probe->repaint();
        QCOMPARE(probe->events, QStringList({"Paint"}));
    }

    // The resize check notices a new size without waiting for a paint, and
    // does nothing before the control has opened.
    void resizeCheck()
    {
        Parent parent;
        parent.resize(200, 100);
        auto *probe = new Probe(&parent);
        probe->internal_ResizeDelegate();
        QVERIFY(probe->events.isEmpty());
        // No size is recorded until the control has opened, so lastSize() must be tested before it
        // is dereferenced.
        QVERIFY(!probe->lastSize());

        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QVERIFY(TestEnvironment::waitFor([probe]() { return probe->events.contains(QStringLiteral("Paint")); }));
        probe->events.clear();
        probe->internal_ResizeDelegate(); // same size
        QVERIFY(probe->events.isEmpty());

        // Here the order is the reverse of a resize found by painting: Resized comes first, and
        // the paint follows from the event loop.
        probe->resize(70, 20);
        probe->internal_ResizeDelegate();
        QCOMPARE(probe->events, QStringList({"Resized"}));
        QCOMPARE(*probe->lastSize(), QSizeF(70, 20));
        // It asked for the repaint, which finds the size already known.
        QVERIFY(TestEnvironment::waitFor([probe]() { return probe->events.contains(QStringLiteral("Paint")); }));
        QCOMPARE(probe->events, QStringList({"Resized", "Paint"}));
    }

    void openingGoesToTheHostWhenNoSubclassTakesIt()
    {
        QWidget window;
        auto *canvas = new KorvantiUIControl(&window);
        auto *control = new KorvantiSuite::BaseControl(&window);
        int canvasOpened = 0, controlOpened = 0;
        connect(canvas, &KorvantiSuite::BaseCanvas::opened, this, [&canvasOpened]() { ++canvasOpened; });
        connect(control, &KorvantiSuite::BaseControl::opened, this, [&controlOpened]() { ++controlOpened; });
        window.show();
        QVERIFY(TestEnvironment::waitFor([&]() { return canvasOpened == 1 && controlOpened == 1; }));
        // Opening happens once in a control's life, not at each show. The short wait lets a
        // wrongly repeated signal arrive before the counts are read.
        window.hide();
        window.show();
        QTest::qWait(10);
        QCOMPARE(canvasOpened, 1);
        QCOMPARE(controlOpened, 1);

        KorvantiSuite::BaseObject object;
        // The three classes are reached through different bases, and the casts confirm that each
        // can still be handled as a KorvantiSuiteObject.
        QVERIFY(dynamic_cast<KorvantiSuiteObject *>(&object));
        QVERIFY(dynamic_cast<KorvantiSuiteObject *>(canvas));
        QVERIFY(dynamic_cast<KorvantiSuiteObject *>(control));
    }

    void mouseGestures()
    {
        Parent parent;
        parent.resize(200, 100);
        auto *probe = new Probe(&parent);
        probe->recordPaint = false;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // Drops the Opening entry left from showing the window.
        probe->events.clear();
        QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(5, 6));
        QCOMPARE(probe->events, QStringList({"Down", "Up", "Press(5,6)"}));

        probe->events.clear();
        // A second click soon after the first, at the same point, reports DoublePress in place of
        // Press, not in addition to it.
        QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(5, 6));
        QCOMPARE(probe->events, QStringList({"Down", "Up", "DoublePress"}));

        // A refused press and its release go on to the parent.
        probe->events.clear();
        probe->refuseDown = true;
        QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(5, 6));
        QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(5, 6));
        // No Up is recorded: once PointerDown has refused, the control takes no further part in
        // that gesture.
        QCOMPARE(probe->events, QStringList({"Down"}));
        QCOMPARE(parent.presses, 1);

        probe->refuseDown = false;
        QTest::qWait(600); // past the double-press limit
        probe->events.clear();
        QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(5, 6));
        // The long press fires while the button is still held, so it has to be awaited before the
        // release. The release then yields Up but no Press.
        QVERIFY(TestEnvironment::waitFor([probe]() { return probe->events.contains(QStringLiteral("LongPress")); }));
        QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(5, 6));
        QCOMPARE(probe->events.join(QLatin1Char(' ')), QStringLiteral("Down LongPress Up"));
    }

    void sharedDrawingHelpers()
    {
        QWidget canvas;
        const QImage cached = KorvantiUIControl::BitmapForCaching(10.7, 5.2, &canvas);
        // Fractions are cut off, not rounded, so 10.7 by 5.2 gives 10 by 5. The canvas supplies
        // the pixel ratio: at a ratio of 2 the image is 20 by 10. Without a canvas the result is a
        // null image.
        QCOMPARE(cached.size(), QSize(10, 5) * canvas.devicePixelRatioF());
        QVERIFY(KorvantiUIControl::BitmapForCaching(10, 5, nullptr).isNull());

        QImage shape(4, 4, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        // One opaque pixel on a clear ground shows both halves of the rule: the colour is replaced
        // and the transparency is kept.
        shape.setPixelColor(1, 1, QColor(10, 200, 30));
        const QImage coloured = KorvantiUIControl::ColorizeImage(shape, Qt::blue);
        QCOMPARE(coloured.pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(coloured.pixelColor(2, 2).alpha(), 0);

        QImage gradient(10, 10, QImage::Format_ARGB32);
        QPainter painter(&gradient);
        KorvantiUIControl::DrawGradient(painter, gradient.rect(), Qt::black, Qt::white, true);
        painter.end();
        // With true the colours run from top to bottom. The limits leave room for sampling at
        // pixel centres, where the first of ten rows is about 13 and the last about 242, not 0 and
        // 255. Equal pixels along row 3 rule out a sideways or slanted run.
        QVERIFY(gradient.pixelColor(5, 0).value() < 30);
        QVERIFY(gradient.pixelColor(5, 9).value() > 220);
        QCOMPARE(gradient.pixelColor(0, 3), gradient.pixelColor(9, 3));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiUIControl)
#include "tst_korvantiuicontrol.moc"
