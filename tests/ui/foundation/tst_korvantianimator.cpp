/*
 * Tests the animation queue by calling the timer's action by hand on a fake clock, so the elapsed
 * times are exact and the tests need no waiting; the last test alone uses the real timer. Fixture
 * turns the animator's signals into text, and a test compares the list one tick produced, which
 * checks order as well as values. The queue holds operations and keyframes together: operations
 * ahead of the first keyframe run side by side, and what lies behind it waits until that keyframe
 * has left.
 */
#include "ui/foundation/korvantianimator.h"
#include "ui/foundation/korvantianimatorkeyframe.h"
#include "ui/foundation/korvantianimatoroperation.h"

#include "testenvironment.h"

#include <QtTest>

using Easings = KorvantiAnimator::Easings;
using OperationRef = KorvantiAnimator::OperationRef;

namespace {

// Linear easing is the default because it makes expected values easy to work out: from 0 to 10
// over 100 milliseconds gives 5 after 50.
OperationRef operation(const QString &name, double from, double to, double length, Easings easing = Easings::Linear)
{
    return std::make_shared<KorvantiAnimatorOperation>(name, from, to, length, easing);
}

// An animator on a fake clock that records its events as text.
struct Fixture
{
    KorvantiAnimator animator;
    qint64 now = 1'000'000; // microseconds
    QStringList events;

    Fixture()
    {
        // The animator reads the fixture's own counter through this function, so a test moves time
        // by changing now and nothing else does.
        animator.setClock([this]() { return now; });
        QObject::connect(&animator, &KorvantiAnimator::AnimationStart, &animator,
                         [this](const OperationRef &op) { events << QStringLiteral("Start %1").arg(op->Name); });
        QObject::connect(&animator, &KorvantiAnimator::AnimationProgress, &animator,
                         [this](const OperationRef &op, double percent, double value) {
                             events << QStringLiteral("Progress %1 %2 %3").arg(op->Name).arg(percent).arg(value);
                         });
        QObject::connect(&animator, &KorvantiAnimator::AnimationComplete, &animator,
                         [this](const OperationRef &op) { events << QStringLiteral("Complete %1").arg(op->Name); });
        QObject::connect(&animator, &KorvantiAnimator::AtKeyframe, &animator,
                         [this](const KorvantiAnimator::KeyframeRef &k) { events << QStringLiteral("Keyframe %1").arg(k->Name); });
    }

    // Advances the clock, given in milliseconds, and runs one timer action. Events are cleared
    // just before it, so the result holds what this tick alone raised, and with no argument the
    // tick happens at an unchanged time.
    QStringList tick(qint64 afterMs = 0)
    {
        now += afterMs * 1000;
        events.clear();
        animator.animTimer_Action();
        return events;
    }

    void keyframe(const QString &name, qint64 wait)
    {
        animator.AddKeyframe(std::make_shared<KorvantiAnimatorKeyframe>(name, wait));
    }
};

} // namespace

class TestKorvantiAnimator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsToItsEnd()
    {
        Fixture f;
        f.animator.AddAnimation(operation("a", 0, 10, 100));
        QCOMPARE(f.tick(), QStringList({"Start a", "Progress a 0 0"}));
        QCOMPARE(f.tick(50), QStringList({"Progress a 50 5"}));
        // 50 + 70 gives 120 percent: the percentage is reported as it is, while the value stops at
        // the end value 10.
        QCOMPARE(f.tick(70), QStringList({"Progress a 120 10", "Complete a"})); // a late last tick
        QCOMPARE(f.animator.OperationCount(false), 0);
    }

    void equalValuesAndZeroLengthsEndAtOnce()
    {
        // Equal ends complete in the very first tick, whatever the length, since there is nothing
        // to move through.
        Fixture f;
        f.animator.AddAnimation(operation("same", 5, 5, 100));
        QCOMPARE(f.tick(), QStringList({"Start same", "Progress same 0 5", "Complete same"}));

        f.animator.AddAnimation(operation("zero", 0, 10, 0));
        QCOMPARE(f.tick(), QStringList({"Start zero", "Progress zero 0 0"})); // no time has passed yet
        // One microsecond on the clock is more than a length of zero, so the operation is over.
        // Only the last event is compared here.
        f.now += 1;
        QCOMPARE(f.tick().last(), QStringLiteral("Complete zero"));

        // A negative length ends as a zero length does: the first tick starts it and the next one,
        // after time has passed, completes it.
        f.animator.AddAnimation(operation("negative", 0, 10, -20.7));
        f.tick();
        QCOMPARE(f.tick(1).last(), QStringLiteral("Complete negative"));
    }

    void newestFirstWithinATick()
    {
        Fixture f;
        f.animator.AddAnimation(operation("a", 0, 10, 100));
        f.animator.AddAnimation(operation("b", 0, 10, 100));
        // A tick walks the queue from its end to its start. New operations are appended, so b at
        // index 1 is handled before a at index 0.
        QCOMPARE(f.tick(), QStringList({"Start b", "Progress b 0 0", "Start a", "Progress a 0 0"}));
    }

    void replacement_data()
    {
        QTest::addColumn<bool>("preserve");
        QTest::addColumn<qint64>("length");
        QTest::newRow("preserving times") << true << qint64(69); // 100 - 30.5, cut toward zero
        QTest::newRow("full length") << false << qint64(100);
    }

    // An operation of the same name takes the place of the old one instead of joining the queue:
    // the count stays 2 and the newcomer sits at index 0, where x was. With times preserved it
    // gets just what was left of the old one's length. It still begins afresh, with its own Start
    // and its own first value 5.
    void replacement()
    {
        QFETCH(bool, preserve);
        QFETCH(qint64, length);
        Fixture f;
        f.animator.PreserveTimes = preserve;
        f.animator.AddAnimation(operation("x", 0, 1, 100));
        f.animator.AddAnimation(operation("other", 0, 1, 100));
        f.tick();
        // 30'500 microseconds are 30.5 milliseconds, which is 30.5 percent of 100 and so the value
        // 0.305 for the operation that was not replaced.
        f.now += 30'500;
        auto newcomer = operation("X", 5, 6, 100); // names ignore letter case
        f.animator.AddAnimation(newcomer);
        QCOMPARE(f.animator.OperationCount(false), 2);
        QCOMPARE(f.animator.Operation(0), KorvantiAnimator::EntryRef(newcomer));
        QCOMPARE(newcomer->Length(), length);
        QCOMPARE(f.tick(), QStringList({"Progress other 30.5 0.305", "Start X", "Progress X 0 5"}));
    }

    void cancelByNameAndCounts()
    {
        Fixture f;
        auto a = operation("a", 0, 1, 100), x1 = operation("x", 0, 1, 100), x2 = operation("x", 0, 1, 100);
        f.animator.AddAnimation(a);
        f.animator.AddAnimation(x1);
        f.keyframe("k", 0);
        f.animator.AddAnimation(x2);
        // With true the count covers the entries ahead of the first keyframe, here a and x1; with
        // false it covers the whole queue, the keyframe included.
        QCOMPARE(f.animator.OperationCount(true), 2);
        QCOMPARE(f.animator.OperationCount(false), 4);
        // An index outside 0 to 3 gives a null entry and does not throw.
        QVERIFY(!f.animator.Operation(-1));
        QVERIFY(!f.animator.Operation(4));

        // True limits the call to the entries ahead of the first keyframe, so the x behind it
        // stays untouched until the call with false. Names match whatever their letter case.
        f.animator.Cancel(QStringLiteral("X"), true);
        QVERIFY(x1->Cancel);
        QVERIFY(!x2->Cancel);
        f.animator.Cancel(QStringLiteral("x"), false);
        QVERIFY(x2->Cancel);
        QVERIFY(!a->Cancel);
        f.animator.Cancel(QString(), false); // nothing

        // Only the x behind the keyframe can be replaced.
        auto x3 = operation("x", 0, 1, 100);
        f.animator.AddAnimation(x3);
        QCOMPARE(f.animator.Operation(3), KorvantiAnimator::EntryRef(x3));
        QCOMPARE(f.animator.Operation(1), KorvantiAnimator::EntryRef(x1));

        // A cancelled operation is not dropped in silence: x1 starts, jumps to its end value 1 and
        // completes in one tick, so listeners still see the final state. The new x stays behind
        // the keyframe and does not run.
        QCOMPARE(f.tick(), QStringList({"Start x", "Progress x 0 1", "Complete x", "Start a", "Progress a 0 0"}));
    }

    void keyframes()
    {
        Fixture f;
        f.animator.AddAnimation(operation("a", 0, 1, 10));
        f.keyframe("wait", 500);
        f.animator.AddAnimation(operation("c", 0, 1, 100));
        f.keyframe("now", 0);
        f.animator.AddAnimation(operation("d", 0, 1, 100));

        QCOMPARE(f.tick(), QStringList({"Start a", "Progress a 0 0"}));
        QCOMPARE(f.tick(20), QStringList({"Progress a 200 1", "Complete a"}));
        // The wait of 500 counts from this tick, in which the keyframe is announced, and not from
        // when it was added. After 499 milliseconds nothing happens; with one more the keyframe is
        // gone and c starts in the same tick.
        QCOMPARE(f.tick(10), QStringList({"Keyframe wait"}));
        QCOMPARE(f.animator.OperationCount(true), 0); // a keyframe at the head: nothing runs
        QCOMPARE(f.tick(499), QStringList());
        QCOMPARE(f.tick(1), QStringList({"Start c", "Progress c 0 0"}));

        // Makes c finish early: the next tick reports 10 percent, the true elapsed share, but
        // already the end value 1.
        f.animator.NextKeyframe();
        // c completes; the keyframe of wait 0 leaves at the next tick, and d
        // starts in that same tick.
        QCOMPARE(f.tick(10), QStringList({"Progress c 10 1", "Complete c"}));
        QCOMPARE(f.tick(10), QStringList({"Keyframe now", "Start d", "Progress d 0 0"}));
    }

    // Stopping does not throw operations away. They are started and completed in one tick with
    // their end value, as a at 0 percent with value 10 shows.
    void stopDrainsTheQueue()
    {
        Fixture f;
        f.animator.Stop(); // on an empty queue the flag waits for later operations
        f.animator.AddAnimation(operation("a", 0, 10, 1000));
        QCOMPARE(f.tick(), QStringList({"Start a", "Progress a 0 10", "Complete a"}));
        // That tick ended with an empty queue, which clears the flag.
        f.animator.AddAnimation(operation("b", 0, 10, 1000));
        QCOMPARE(f.tick(), QStringList({"Start b", "Progress b 0 0"}));
    }

    void aFailingHandlerEndsOnlyThatTick()
    {
        Fixture f;
        f.animator.AddAnimation(operation("a", 0, 10, 100));
        f.animator.AddAnimation(operation("b", 0, 10, 100));
        bool fail = true;
        // Slots run in the order they were connected, so the fixture has noted Start b before this
        // one throws. The throw then costs b its Progress event and keeps a from being reached in
        // that tick.
        QObject::connect(&f.animator, &KorvantiAnimator::AnimationStart, &f.animator, [&fail](const OperationRef &op) {
            if (fail && op->Name == QLatin1String("b"))
                throw std::runtime_error("handler failed");
        });
        QCOMPARE(f.tick(), QStringList({"Start b"}));
        QCOMPARE(f.animator.State(), KorvantiAnimator::States::Playing); // re-armed all the same
        fail = false;
        // b had already counted as started, so it goes on at 10 percent without a second Start,
        // while a starts only now.
        QCOMPARE(f.tick(10), QStringList({"Progress b 10 1", "Start a", "Progress a 0 0"}));
    }

    void playRunsOnTheTimer()
    {
        KorvantiAnimator animator;
        QCOMPARE(animator.State(), KorvantiAnimator::States::Stopped);
        animator.Play();
        QCOMPARE(animator.State(), KorvantiAnimator::States::Playing);
        // With an empty queue the timer stops by itself, so nobody has to call Stop() after
        // Play().
        QVERIFY(TestEnvironment::waitFor([&animator]() { return animator.State() == KorvantiAnimator::States::Stopped; }));

        double last = -1;
        bool completed = false;
        connect(&animator, &KorvantiAnimator::AnimationProgress, this,
                [&last](const OperationRef &, double, double value) { last = value; });
        connect(&animator, &KorvantiAnimator::AnimationComplete, this, [&completed, &animator](const OperationRef &op) {
            completed = op->Name == QLatin1String("fade");
            QCOMPARE(animator.OperationCount(false), 0); // removed before Complete
        });
        animator.AddAnimation(operation("fade", 0, 1, 60, Easings::QuadIn));
        animator.Play();
        QVERIFY(TestEnvironment::waitFor([&completed]() { return completed; }));
        // Exact equality is meant here: the last progress carries the end value itself, however
        // late the real timer fires.
        QCOMPARE(last, 1.0);
        QVERIFY(TestEnvironment::waitFor([&animator]() { return animator.State() == KorvantiAnimator::States::Stopped; }));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiAnimator)
#include "tst_korvantianimator.moc"
