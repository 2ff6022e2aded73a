#include "windows/updaterlayout.h"

#include <QtTest>

class TestUpdaterLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The collapse at 20 ms: 482, 457, ..., 157 in thirteen steps; the
    // fourteenth stops at 172 without moving anything else.
    void collapse()
    {
        UpdaterLayout::Collapse state{482, 116, 314, 368};
        QList<int> heights;
        int steps = 0;
        for (;; ++steps) {
            const UpdaterLayout::Step step = UpdaterLayout::collapseStep(state, 20, false);
            state = step.next;
            heights << state.windowHeight;
            if (step.stop)
                break;
        }
        QCOMPARE(steps, 13);
        QCOMPARE(heights.mid(0, 3), (QList<int>{457, 432, 407}));
        QCOMPARE(heights.at(12), 157);
        QCOMPARE(state, (UpdaterLayout::Collapse{172, 12, 197, 264}));

        // A cancelled collapse stops at once.
        const UpdaterLayout::Step cancelled = UpdaterLayout::collapseStep({400, 50, 250, 320}, 20, true);
        QVERIFY(cancelled.stop);
        QCOMPARE(cancelled.next, (UpdaterLayout::Collapse{172, 50, 250, 320}));
    }

    void anchored_data()
    {
        QTest::addColumn<int>("locks");
        QTest::addColumn<QRect>("moved");
        const QRect control(480, 442, 100, 20);
        QTest::newRow("right and bottom") << int(Qt::RightEdge | Qt::BottomEdge) << QRect(470, 417, 100, 20);
        QTest::newRow("left and bottom") << int(Qt::LeftEdge | Qt::BottomEdge) << QRect(480, 417, 100, 20);
        QTest::newRow("left, top and right") << int(Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge) << QRect(480, 442, 90, 20);
        QTest::newRow("all four") << int(Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge) << QRect(480, 442, 90, -5);
        QTest::newRow("left and top") << int(Qt::LeftEdge | Qt::TopEdge) << control;
    }

    void anchored()
    {
        QFETCH(int, locks);
        QFETCH(QRect, moved);
        QCOMPARE(UpdaterLayout::anchored(QRect(480, 442, 100, 20), QSize(-10, -25), Qt::Edges(locks)), moved);
    }

    // Pictures keep their proportions and sit in the middle of their canvas.
    void fitted_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("square logo") << QSizeF(84, 84) << QSize(1024, 1024) << 0.0 << QRectF(0, 0, 84, 84);
        QTest::newRow("wide logo") << QSizeF(84, 84) << QSize(1024, 512) << 0.0 << QRectF(0, 21, 84, 42);
        QTest::newRow("about icon") << QSizeF(74, 68) << QSize(512, 512) << 10.0 << QRectF(8, 5, 58, 58);
        QTest::newRow("wider canvas") << QSizeF(174, 68) << QSize(512, 512) << 10.0 << QRectF(58, 5, 58, 58);
        QTest::newRow("no picture") << QSizeF(84, 84) << QSize() << 0.0 << QRectF();
    }

    void fitted()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(QSize, picture);
        QFETCH(qreal, inset);
        QFETCH(QRectF, rect);
        QCOMPARE(UpdaterLayout::fitted(canvas, picture, inset), rect);
    }

    // Centred on the nearest screen's available area; a tie after cutting
    // to whole points goes to the earlier screen.
    void centred()
    {
        QCOMPARE(UpdaterLayout::centred(QRect(0, 0, 600, 482), {QRect(0, 25, 1440, 875)}), QPoint(420, 221));
        const QList<QRect> screens{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)};
        QCOMPARE(UpdaterLayout::centred(QRect(700, 100, 600, 400), screens), QPoint(200, 200));
        QCOMPARE(UpdaterLayout::centred(QRect(1200, 100, 600, 400), screens), QPoint(1200, 200));
        QVERIFY(!UpdaterLayout::centred(QRect(0, 0, 10, 10), {}));
    }
};

QTEST_APPLESS_MAIN(TestUpdaterLayout)
#include "tst_updaterlayout.moc"
