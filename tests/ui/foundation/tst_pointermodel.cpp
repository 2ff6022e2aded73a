/*
 * Drives a PointerModel with scripted presses, moves and releases and compares the callbacks
 * raised on its receiver, in order, with an expected list. A Recorder is that receiver: it logs
 * the gestures, answers whether it takes a press or release, and notes a scheduled long press
 * instead of running a timer. Time is a plain variable the model reads through a callback, so a
 * test sets it before a call and never waits. One test runs a table of step scripts, the other
 * inspects the press records kept between calls.
 */
#include "ui/foundation/pointermodel.h"

#include "testenvironment.h"

#include <QtTest>

namespace {

// Records what the model raises; "down!" and "up!" steps answer True.
class Recorder : public PointerModel::Receiver
{
public:
    QStringList events;
    bool takeDown = false;
    bool takeUp = false;
    // Stands in for a running timer: the "long" step reads it to decide whether the timer would
    // still fire.
    bool scheduled = false;

    bool pointerDown(QPointF) override
    {
        events << QStringLiteral("Down");
        return takeDown;
    }
    void pointerDrag(QPointF p) override { events << QStringLiteral("Drag(%1,%2)").arg(p.x()).arg(p.y()); }
    bool pointerUp(QPointF) override
    {
        events << QStringLiteral("Up");
        return takeUp;
    }
    void pointerPress(QPointF p) override { events << QStringLiteral("Press(%1,%2)").arg(p.x()).arg(p.y()); }
    void pointerDoublePress(QPointF) override { events << QStringLiteral("DoublePress"); }
    void pointerLongPress(QPointF p) override { events << QStringLiteral("LongPress(%1,%2)").arg(p.x()).arg(p.y()); }
    void scheduleLongPress(int ms) override
    {
        // On a mismatch QCOMPARE returns from this method at once, so a wrong delay also leaves
        // scheduled unset.
        QCOMPARE(ms, 1000);
        scheduled = true;
    }
    void cancelLongPress() override { scheduled = false; }
};

} // namespace

class TestPointerModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step: "down x,y @ms", "drag x,y @ms", "up x,y @ms", or "long" (the
    // scheduled long press runs, if it is still scheduled).
    void gestures_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("click") << QStringList{"down 5,5 @0", "up 6,5 @100"}
                               << QStringList{"Down", "Up", "Press(6,5)"};
        QTest::newRow("press released at 999 ms") << QStringList{"down 0,0 @0", "up 0,0 @999"}
                                                  << QStringList{"Down", "Up", "Press(0,0)"};
        QTest::newRow("press released at 1000 ms") << QStringList{"down 0,0 @0", "up 0,0 @1000"}
                                                   << QStringList{"Down", "Up"};
        // The second release comes 499 ms after the first press went down, and DoublePress
        // replaces the second Press.
        QTest::newRow("double press at 499 ms")
            << QStringList{"down 0,0 @0", "up 0,0 @100", "down 0,0 @200", "up 0,0 @499"}
            << QStringList{"Down", "Up", "Press(0,0)", "Down", "Up", "DoublePress"};
        QTest::newRow("no double press at 500 ms")
            << QStringList{"down 0,0 @0", "up 0,0 @100", "down 0,0 @200", "up 0,0 @500"}
            << QStringList{"Down", "Up", "Press(0,0)", "Down", "Up", "Press(0,0)"};
        // A DoublePress does not start the count afresh: the third click follows the second
        // quickly enough to raise another one, not a Press.
        QTest::newRow("three quick clicks")
            << QStringList{"down 0,0 @0", "up 0,0 @50", "down 0,0 @100", "up 0,0 @150", "down 0,0 @300", "up 0,0 @350"}
            << QStringList{"Down", "Up", "Press(0,0)", "Down", "Up", "DoublePress", "Down", "Up", "DoublePress"};
        // The long press reports where the press began, 0,0, not the 10,0 the pointer has moved
        // to.
        QTest::newRow("move of exactly 10 is no drag")
            << QStringList{"down 0,0 @0", "drag 10,0 @10", "long", "up 10,0 @1200"}
            << QStringList{"Down", "LongPress(0,0)", "Up"};
        // The distance is sqrt(100 + 1), about 10.05, so this is a drag. Going back to 3,0 raises
        // no further Drag, and the quick release at the starting point is still no Press: having
        // strayed once rules it out.
        QTest::newRow("move past 10 drags and cancels the long press")
            << QStringList{"down 0,0 @0", "drag 10,1 @10", "long", "drag 3,0 @20", "up 0,0 @100"}
            << QStringList{"Down", "Drag(10,1)", "Up"};
        QTest::newRow("a drag back and a quick second press is no double press")
            << QStringList{"down 0,0 @0", "up 0,0 @50", "down 0,0 @100", "drag 20,0 @120", "up 0,0 @200"}
            << QStringList{"Down", "Up", "Press(0,0)", "Down", "Drag(20,0)", "Up"};
        QTest::newRow("hold") << QStringList{"down 4,4 @0", "long", "up 4,4 @1300"}
                              << QStringList{"Down", "LongPress(4,4)", "Up"};
        QTest::newRow("a timer that ran early still rules out a press")
            << QStringList{"down 0,0 @0", "long", "up 0,0 @990"} << QStringList{"Down", "LongPress(0,0)", "Up"};
        // The release cancels the scheduled long press, so the "long" step finds nothing to run.
        QTest::newRow("late release before the long press ran")
            << QStringList{"down 0,0 @0", "up 0,0 @1200", "long"} << QStringList{"Down", "Up"};
        // The refused press at 200 is logged but not stored, so the release at 450 still counts
        // against the click that began at 0 and makes a DoublePress.
        QTest::newRow("refused press leaves the records alone")
            << QStringList{"down 0,0 @0", "up 0,0 @100", "down! 0,0 @200", "long", "down 0,0 @300", "up 0,0 @450"}
            << QStringList{"Down", "Up", "Press(0,0)", "Down", "Down", "Up", "DoublePress"};
        QTest::newRow("release taken by PointerUp")
            << QStringList{"down 0,0 @0", "up! 0,0 @100", "down 0,0 @600", "up 0,0 @700"}
            << QStringList{"Down", "Up", "Down", "Up", "Press(0,0)"};
    }

    void gestures()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, events);

        Recorder recorder;
        qint64 now = 0;
        // The model reads now through the captured reference, so now and recorder are declared
        // first and outlive it.
        PointerModel model(recorder, [&now]() { return now; });
        static const QRegularExpression stepPattern(QStringLiteral("^(\\w+)(!?) (-?\\d+),(-?\\d+) @(\\d+)$"));
        for (const QString &step : steps) {
            if (step == QLatin1String("long")) {
                if (recorder.scheduled)
                    model.longPressDue();
                continue;
            }
            const auto match = stepPattern.match(step);
            QVERIFY2(match.hasMatch(), qPrintable(step));
            const QPointF pos(match.captured(3).toInt(), match.captured(4).toInt());
            // The model's clock runs in microseconds, so "@999" becomes 999000. It has to be set
            // before the model is called.
            now = match.captured(5).toLongLong() * 1000;
            const bool take = !match.captured(2).isEmpty();
            if (match.captured(1) == QLatin1String("down")) {
                // The answer must be in place first, because mouseDown asks the recorder during
                // the call.
                recorder.takeDown = take;
                QCOMPARE(model.mouseDown(pos), !take);
            } else if (match.captured(1) == QLatin1String("drag")) {
                model.mouseDrag(pos);
            } else {
                recorder.takeUp = take;
                model.mouseUp(pos);
            }
        }
        QCOMPARE(recorder.events, events);
    }

    void pressRecords()
    {
        Recorder recorder;
        qint64 now = 0;
        PointerModel model(recorder, [&now]() { return now; });
        QVERIFY(!model.pointerData());

        model.mouseDown(QPointF(1, 2));
        QCOMPARE(model.pointerData()->downPos, QPointF(1, 2));
        QVERIFY(!model.pointerLastData()); // the first press has no previous one
        QVERIFY(recorder.scheduled);

        now = 300'000;
        recorder.takeUp = true;
        model.mouseUp(QPointF(3, 4));
        QVERIFY(!model.pointerData()->upTime); // taken: nothing recorded
        QVERIFY(!recorder.scheduled);

        recorder.takeUp = false;
        now = 2'000'000;
        model.mouseDown(QPointF(7, 7));
        // The new press moves the earlier record here, even though that one's release was taken.
        QCOMPARE(model.pointerLastData()->downPos, QPointF(1, 2));
        now = 2'100'000;
        model.mouseUp(QPointF(8, 8));
        // This is the raw clock reading, not the length of the press, which would be 100'000.
        QCOMPARE(*model.pointerData()->upTime, qint64(2'100'000));
        QCOMPARE(model.pointerData()->upPos, QPointF(8, 8));
        // Still readable after the release, and it is where the press began, not the 8,8 where it
        // ended.
        QCOMPARE(*model.longPressPosition(), QPointF(7, 7));
    }
};

MARVOLIN_TEST_MAIN(TestPointerModel)
#include "tst_pointermodel.moc"
