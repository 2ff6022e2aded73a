/*
 * Checks KorvantiAnimator::ease, which carries a value from s to e as t runs from 0 to 1. A table
 * pins exact results for chosen curves, a sweep over the enum tests the ends and midpoints, and a
 * last test covers overshoot and the joins of the bounce. The sweep reads its curves from the
 * enum's meta-object, so a curve added to Easings is tested without being listed here. It chooses
 * the expected end values by the curve's name, so renaming an Expo or InOut curve changes what is
 * expected of it.
 */
#include "ui/foundation/korvantianimator.h"

#include "testenvironment.h"

#include <QMetaEnum>
#include <QtTest>

using Easings = KorvantiAnimator::Easings;

namespace {

QList<Easings> allCurves()
{
    QList<Easings> curves;
    const QMetaEnum meta = QMetaEnum::fromType<Easings>();
    for (int i = 0; i < meta.keyCount(); ++i)
        curves << Easings(meta.value(i));
    return curves;
}

QString nameOf(Easings easing)
{
    // valueToKey gives null for a value without a key, which becomes an empty string; the values
    // from allCurves have keys.
    return QString::fromLatin1(QMetaEnum::fromType<Easings>().valueToKey(int(easing)));
}

} // namespace

class TestKorvantiEasing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void examples_data()
    {
        QTest::addColumn<Easings>("easing");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("e");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        QTest::newRow("linear halfway") << Easings::Linear << 10.0 << 20.0 << 0.5 << 15.0;
        // The first half follows 2t², so 2 * 0.25² = 0.125 of 10 is 1.25. The second half mirrors
        // it: 1 - 2 * 0.25² = 0.875 of the way from 10 to 20 is 18.75.
        QTest::newRow("quad in-out first quarter") << Easings::QuadInOut << 0.0 << 10.0 << 0.25 << 1.25;
        QTest::newRow("quad in-out third quarter") << Easings::QuadInOut << 10.0 << 20.0 << 0.75 << 18.75;
        // The exponential starts at 2^-10 rather than 0, so a range of 1024 is off by exactly 1.
        // The in-out curve halves that miss, hence the range of 2048 two rows down.
        QTest::newRow("expo in misses the start") << Easings::ExpoIn << 0.0 << 1024.0 << 0.0 << 1.0;
        QTest::newRow("expo out misses the end") << Easings::ExpoOut << 0.0 << 1024.0 << 1.0 << 1023.0;
        QTest::newRow("expo in-out misses both ends") << Easings::ExpoInOut << 0.0 << 2048.0 << 0.0 << 1.0;
        QTest::newRow("cubic in") << Easings::CubicIn << 0.0 << 8.0 << 0.5 << 1.0;
        QTest::newRow("quart out") << Easings::QuartOut << 0.0 << 16.0 << 0.5 << 15.0;
        QTest::newRow("quint out") << Easings::QuintOut << 0.0 << 32.0 << 0.5 << 31.0;
        QTest::newRow("sine out") << Easings::SineOut << 0.0 << 2.0 << 1.0 / 3 << 1.0;
        QTest::newRow("circ out") << Easings::CircOut << 0.0 << 10.0 << 0.4 << 8.0;
        QTest::newRow("bounce out first arc") << Easings::BounceOut << 0.0 << 1.0 << 0.2 << 7.5625 * 0.04;
        // The formulas divide by zero here; the curves' limits are the ends.
        QTest::newRow("elastic in at its end") << Easings::ElasticIn << 3.0 << 7.0 << 1.0 << 7.0;
        QTest::newRow("elastic out at its start") << Easings::ElasticOut << 3.0 << 7.0 << 0.0 << 3.0;
        QTest::newRow("elastic in-out halfway") << Easings::ElasticInOut << 3.0 << 7.0 << 0.5 << 5.0;
        QTest::newRow("unknown easing runs linearly") << Easings(99) << 0.0 << 10.0 << 0.3 << 3.0;
    }

    void examples()
    {
        QFETCH(Easings, easing);
        QFETCH(double, s);
        QFETCH(double, e);
        QFETCH(double, t);
        QFETCH(double, expected);
        // The tolerance absorbs rounding, as in the sine row's 1.0 / 3. Seventeen digits identify
        // a double exactly in the failure message.
        QVERIFY2(qAbs(KorvantiAnimator::ease(easing, s, e, t) - expected) < 1e-9,
                 qPrintable(QString::number(KorvantiAnimator::ease(easing, s, e, t), 'g', 17)));
    }

    void bothEnds()
    {
        const double s = -3, e = 5, d = e - s;
        for (Easings easing : allCurves()) {
            const QString name = nameOf(easing);
            const double atStart = KorvantiAnimator::ease(easing, s, e, 0);
            const double atEnd = KorvantiAnimator::ease(easing, s, e, 1);
            // The prefix "ExpoIn" matches ExpoInOut too, so the inner test separates them: with d
            // = 8 the miss is 8 / 1024 for ExpoIn and 8 / 2048 for ExpoInOut.
            const double startMiss = name.startsWith(QLatin1String("ExpoIn")) ? d / (name == "ExpoInOut" ? 2048 : 1024) : 0;
            const double endMiss = (name == "ExpoOut" ? d / 1024 : name == "ExpoInOut" ? d / 2048 : 0);
            QVERIFY2(qAbs(atStart - (s + startMiss)) < 1e-12 * d, qPrintable(name));
            QVERIFY2(qAbs(atEnd - (e - endMiss)) < 1e-12 * d, qPrintable(name));
            // An empty range must stay put at a time inside the curve. It sits at 4 because
            // qFuzzyCompare is relative and unsuited to comparing with 0.
            QVERIFY2(qFuzzyCompare(KorvantiAnimator::ease(easing, 4, 4, 0.37), 4.0), qPrintable(name));
            QVERIFY2(!std::isnan(KorvantiAnimator::ease(easing, s, e, 0.5)), qPrintable(name));
            if (name.endsWith(QLatin1String("InOut")) && !name.startsWith(QLatin1String("Expo")))
                QVERIFY2(qAbs(KorvantiAnimator::ease(easing, s, e, 0.5) - (s + d / 2)) < 1e-12, qPrintable(name));
        }
    }

    void overshootingCurves()
    {
        QVERIFY(KorvantiAnimator::ease(Easings::BackIn, 0, 1, 0.2) < 0);
        QVERIFY(KorvantiAnimator::ease(Easings::BackOut, 0, 1, 0.8) > 1);
        QVERIFY(KorvantiAnimator::ease(Easings::ElasticOut, 0, 1, 0.2) > 1);
        // Where one bounce arc hands over to the next, the step is tiny.
        for (double u : {0.3636, 0.7272, 0.909}) {
            // The two samples lie 1e-12 apart, so the slope adds next to nothing and a larger
            // difference means a jump.
            const double step = KorvantiAnimator::ease(Easings::BounceOut, 0, 1, u)
                                - KorvantiAnimator::ease(Easings::BounceOut, 0, 1, u - 1e-12);
            QVERIFY2(qAbs(step) < 0.0002, qPrintable(QString::number(u)));
        }
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiEasing)
#include "tst_korvantieasing.moc"
