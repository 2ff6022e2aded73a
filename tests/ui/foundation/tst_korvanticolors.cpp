/*
 * Checks the colour arithmetic against worked-out numbers, and the lookup of dark mode, reduced
 * motion and system colours against sources the tests control. An override wins over the desktop's
 * portal setting, and without a portal preference the palette's window colour decides on dark
 * mode. Overrides, portal values and the application palette are shared by the whole process, so a
 * test that changes them affects later ones unless they are put back. Appearance listeners are
 * called once when added, which is why tests clear their records before the change they want to
 * observe.
 */
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/foundation/korvantisuitethemenotifier.h"

#include "testenvironment.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

using namespace KorvantiColors;

class TestKorvantiColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row, also when one failed half-way, so a forced
    // mode does not leak into the next. An empty optional means that nothing is forced.
    void cleanup()
    {
        MacOS::setDarkModeOverride(std::nullopt);
        MacOS::setReducedMotionOverride(std::nullopt);
    }

    void brightness_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<bool>("dark");
        // Brightness weighs red, green and blue by 0.299, 0.587 and 0.114. For 3, 60, 115 that is
        // 0.897 + 35.22 + 13.11 = 49.227.
        QTest::newRow("dark blue") << DarkBlue << 49.227 << true;
        QTest::newRow("near-white") << NearWhite << 248.815 << false;
        QTest::newRow("green") << Green << 139.499 << false;
        QTest::newRow("dark grey") << DarkGrey << 56.89 << true;
        QTest::newRow("red") << Red << 79.813 << true;
        // Dark means below 128, so 128 itself counts as light and gets black text, while 127 is
        // dark and gets white.
        QTest::newRow("808080 is the edge") << quint32(0x808080) << 128.0 << false;
        QTest::newRow("7F7F7F") << quint32(0x7F7F7F) << 127.0 << true;
        QTest::newRow("black") << quint32(0x000000) << 0.0 << true;
        QTest::newRow("white") << quint32(0xFFFFFF) << 255.0 << false;
        QTest::newRow("transparency plays no part") << quint32(0xFF808080) << 128.0 << false;
    }

    void brightness()
    {
        QFETCH(quint32, value);
        QFETCH(double, brightness);
        QFETCH(bool, dark);
        const QColor colour = fromValue(value);
        QCOMPARE(GetBrightness(colour), brightness);
        QCOMPARE(IsDark(colour), dark);
        QCOMPARE(ComplementReadable(colour), dark ? QColor(Qt::white) : QColor(Qt::black));
        // The readable colour is opaque even for the row whose input is fully transparent.
        QCOMPARE(ComplementReadable(colour).alpha(), 255);
    }

    // Contrast ratios as the accessibility guidelines give them: either way
    // round, black on white the most there is.
    void contrast()
    {
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21
        // for white and black, and 1 for a colour against itself.
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(Qt::white, Qt::black), 21.0);
        QCOMPARE(contrastRatio(fromValue(DarkBlue), fromValue(DarkBlue)), 1.0);
        // The dark blue has a luminance of about 0.045, so against black the ratio is about 0.095
        // / 0.05.
        QVERIFY(qAbs(contrastRatio(Qt::black, fromValue(DarkBlue)) - 1.898) < 0.001);
        QVERIFY(qAbs(contrastRatio(fromValue(0x767676), Qt::white) - 4.542) < 0.001);
    }

    void transparencyIsConvertedOnce()
    {
        QCOMPARE(fromValue(0x033C73), QColor(3, 60, 115, 255));
        // The top byte of a value holds transparency, the reverse of Qt's alpha: 0x00 is opaque
        // and 0xFF is clear. Alpha is 255 minus that byte, so 0x80, or 128, becomes 127, and
        // toValue() turns it back.
        QCOMPARE(fromValue(0xFF033C73), QColor(3, 60, 115, 0));
        QCOMPARE(fromValue(0x80112233).alpha(), 127);
        QCOMPARE(toValue(QColor(0x11, 0x22, 0x33, 127)), quint32(0x80112233));

        // The second argument is transparency as well: 0 leaves the colour opaque and 230 gives
        // the alpha 25. Values outside 0 to 255 are limited, so 300 acts as 255 and -5 as 0. The
        // colour channels stay even when it is fully clear.
        QCOMPARE(SetAlphaChannel(fromValue(DarkBlue), 0), fromValue(DarkBlue));
        const QColor clear = SetAlphaChannel(fromValue(DarkBlue), 255);
        QCOMPARE(clear, QColor(3, 60, 115, 0));
        QCOMPARE(SetAlphaChannel(fromValue(NearWhite), 230).alpha(), 25);
        QCOMPARE(SetAlphaChannel(fromValue(NearWhite), 300).alpha(), 0);
        QCOMPARE(SetAlphaChannel(fromValue(NearWhite), -5).alpha(), 255);
    }

    // Changes are absolute steps on the 0..1 scale, limited to it; hue and
    // alpha never change.
    void hsvSteps_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("brightness"); // HSV value

        // Worked out from the bytes 3, 60, 115: saturation is (115 - 3) / 115 and value is 115 /
        // 255, the largest channel.
        const double blueS = 112.0 / 115.0, blueV = 115.0 / 255.0;
        // 20 percent adds 0.2 to the value and does not multiply it: 0.451 becomes 0.651, where a
        // factor of 1.2 would give 0.541.
        QTest::newRow("lighten blue 20") << "Lighten" << DarkBlue << 20.0 << blueS << blueV + 0.2;
        QTest::newRow("darken blue 10") << "Darken" << DarkBlue << 10.0 << blueS << blueV - 0.1;
        QTest::newRow("darken by -10 lightens") << "Darken" << DarkBlue << -10.0 << blueS << blueV + 0.1;
        QTest::newRow("desaturate blue 15") << "Desaturate" << DarkBlue << 15.0 << blueS - 0.15 << blueV;
        QTest::newRow("saturate past 1 stops at 1") << "Saturate" << DarkBlue << 10.0 << 1.0 << blueV;
        QTest::newRow("lighten 500 stops at 1") << "Lighten" << DarkBlue << 500.0 << blueS << 1.0;
        // A saturation of -1 tells the test to skip that check, because a colour darkened to black
        // has no saturation left to compare.
        QTest::newRow("darken 90 stops at 0") << "Darken" << Green << 90.0 << -1.0 << 0.0;
        QTest::newRow("desaturate 300 stops at 0") << "Desaturate" << Red << 300.0 << 0.0 << 199.0 / 255.0;
    }

    void hsvSteps()
    {
        QFETCH(QString, operation);
        QFETCH(quint32, value);
        QFETCH(double, percent);
        QFETCH(double, saturation);
        QFETCH(double, brightness);

        QColor colour = fromValue(value);
        // Half transparent on purpose, so that an operation that resets the alpha is caught.
        colour.setAlpha(128);
        QColor result;
        if (operation == QLatin1String("Lighten"))
            result = Lighten(colour, percent);
        else if (operation == QLatin1String("Darken"))
            result = Darken(colour, percent);
        else if (operation == QLatin1String("Saturate"))
            result = Saturate(colour, percent);
        else
            result = Desaturate(colour, percent);

        QVERIFY(result.isValid());
        QCOMPARE(result.alpha(), 128);
        const QColor hsv = result.toHsv();
        // The result passes through whole bytes, so it may be off by up to one step of 1 / 255.
        QVERIFY2(qAbs(hsv.valueF() - brightness) < 1.0 / 255, qPrintable(QString::number(hsv.valueF())));
        if (saturation >= 0)
            QVERIFY2(qAbs(hsv.saturationF() - saturation) < 0.01, qPrintable(QString::number(hsv.saturationF())));
        // Near black or grey a single byte step swings the hue widely, so it is compared only
        // where value and saturation are both above 0.1.
        if (hsv.valueF() > 0.1 && hsv.saturationF() > 0.1)
            QVERIFY(qAbs(hsv.hueF() - colour.toHsv().hueF()) < 0.01);
    }

    // The shades the program paints with, in whole bytes: each operation
    // starts from the bytes the one before gave.
    void programShades_data()
    {
        QTest::addColumn<QColor>("shade");
        QTest::addColumn<QColor>("expected");
        const QColor blue = fromValue(DarkBlue);
        // Saturation falls from 0.974 to 0.824, so the smallest channel becomes 115 x 0.176, about
        // 20 or 0x14, while the largest stays at 0x73.
        QTest::newRow("section header band and sidebar") << Desaturate(blue, 15) << QColor(0x144473);
        // The bytes 0x14 and 0x73 give a saturation of 0.826; adding 0.2 goes past 1 and is
        // limited, which takes red down to 0.
        QTest::newRow("section header border") << Saturate(Desaturate(blue, 15), 20) << QColor(0x003A73);
        QTest::newRow("text field") << Lighten(blue, 20) << QColor(0x0457A6);
        QTest::newRow("title strip") << Saturate(blue, 10) << QColor(0x003B73);
    }

    void programShades()
    {
        QFETCH(QColor, shade);
        QFETCH(QColor, expected);
        // QColor's comparison also looks at the colour model, so a result left in HSV would differ
        // from the same shade in RGB. The shades must therefore come back as RGB.
        QCOMPARE(shade.spec(), QColor::Rgb);
        QCOMPARE(shade.rgba(), expected.rgba());
        QCOMPARE(shade, expected);
    }

    void greysCountAsHueZero()
    {
        // The HSV model gives greys the hue 0, so saturating one tints it red.
        const QColor tinted = Saturate(fromValue(0x808080), 50);
        // Half saturation leaves red at 128 and takes green and blue down to about 64.
        QVERIFY(tinted.red() > tinted.green());
        QCOMPARE(tinted.green(), tinted.blue());
    }

    void darkModeCanBeForced()
    {
        QStringList heard;
        QObject context;
        MacOS::AppearanceListenerAdd([&heard]() { heard << QStringLiteral("first"); }, &context);
        MacOS::AppearanceListenerAdd([&heard]() { heard << QStringLiteral("second"); }, &context);
        QCOMPARE(heard, QStringList({"first", "second"})); // each called once when added

        const ColorGroup group{QColor(Qt::white), QColor(Qt::black)};
        // The mode in force depends on the desktop running the test, so it is read first and then
        // reversed. That way the override is a real change on any machine.
        const bool start = MacOS::IsDarkMode(false);
        heard.clear();
        MacOS::setDarkModeOverride(!start);
        QCOMPARE(MacOS::IsDarkMode(false), !start);
        QCOMPARE(MacOS::IsDarkMode(true), !start);
        QCOMPARE(SystemAware::IsDarkMode(true), !start);
        QCOMPARE(group.current(), !start ? QColor(Qt::black) : QColor(Qt::white));
        QCOMPARE(heard, QStringList({"first", "second"}));

        heard.clear();
        MacOS::setDarkModeOverride(!start); // no change, no call
        QVERIFY(heard.isEmpty());
        MacOS::setDarkModeOverride(start);
        QCOMPARE(heard.size(), 2);
        // A group made from one colour has no separate dark variant to choose.
        QCOMPARE(ColorGroup(QColor(Qt::red)).current(), QColor(Qt::red));
    }

    // The context bounds a listener's life: what its function captured may be gone with it, so a
    // later round of calls must pass it by. The count stays at the one call made on adding.
    void listenerDiesWithItsContext()
    {
        int calls = 0;
        {
            QObject context;
            MacOS::AppearanceListenerAdd([&calls]() { ++calls; }, &context);
        }
        QCOMPARE(calls, 1);
        MacOS::invokeDelegates();
        QCOMPARE(calls, 1);
    }

    // Feeds portal values to the notifier directly, so no desktop service is needed. For
    // color-scheme, 1 asks for dark, 2 for light and 0 states no preference.
    void darkModeFollowsPortalThenPalette()
    {
        auto *notifier = KorvantiSuiteThemeNotifier::instance();
        QVERIFY(notifier);
        int changes = 0;
        QObject context;
        MacOS::AppearanceListenerAdd([&changes]() { ++changes; }, &context);
        changes = 0;

        notifier->applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
        QVERIFY(MacOS::IsDarkMode(false));
        // The mode can be read at once, but listeners are told later from the event loop, hence
        // the wait before their count is checked.
        QVERIFY(TestEnvironment::waitFor([&changes]() { return changes == 1; }));
        QVERIFY(MacOS::IsDarkMode(true));
        notifier->applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
        QVERIFY(!MacOS::IsDarkMode(false));

        // No preference: the palette's window colour decides.
        notifier->applyPortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0u);
        // The palette belongs to the whole application, so the old one is kept here and put back
        // at the end for the tests that follow.
        const QPalette saved = QGuiApplication::palette();
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        changes = 0;
        QGuiApplication::setPalette(dark);
        QVERIFY(MacOS::IsDarkMode(false));
        QVERIFY(TestEnvironment::waitFor([&changes]() { return changes > 0; }));
        // Gives surplus notifications time to arrive; without the pause the count would be read
        // right after the first one.
        QTest::qWait(20);
        QCOMPARE(changes, 1); // one notification however many widgets heard of it
        QGuiApplication::setPalette(saved);
    }

    // The portal setting says whether animations are on, so its sense is reversed: false means
    // reduced motion. The override comes last, set against a portal value that says the opposite,
    // to show that it wins.
    void reducedMotion()
    {
        auto *notifier = KorvantiSuiteThemeNotifier::instance();
        notifier->applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
        QVERIFY(MacOS::IsReducedMotion());
        notifier->applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
        QVERIFY(!MacOS::IsReducedMotion());
        MacOS::setReducedMotionOverride(true);
        QVERIFY(MacOS::IsReducedMotion());
    }

    void systemColoursComeFromThePalette()
    {
        const QPalette palette = QGuiApplication::palette();
        // Expected values are read from the palette itself and not written as numbers, so the test
        // holds under any desktop theme.
        QCOMPARE(SystemAware::Accent(), palette.color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(SystemAware::TextControl(), palette.color(QPalette::Active, QPalette::ButtonText));
        QCOMPARE(SystemAware::TextControlDisabled(), palette.color(QPalette::Disabled, QPalette::ButtonText));
        QCOMPARE(MacOS::BevelLight(MacOS::SystemEffects::Pressed), QColor(255, 255, 255, 55));

        // This colour depends on the mode, so both are forced in turn instead of relying on the
        // desktop's own.
        MacOS::setDarkModeOverride(false);
        QCOMPARE(MacOS::BevelLightHighlight(), QColor(255, 254, 255, 1));
        MacOS::setDarkModeOverride(true);
        QCOMPARE(MacOS::BevelLightHighlight(), MacOS::Highlight());
    }

    void effects()
    {
        const QColor blue = fromValue(0x3070C0);
        using MacOS::SystemEffects;
        QCOMPARE(MacOS::applyEffect(blue, SystemEffects::None, false), blue);
        // The last argument turns the direction of the pressed effect: false lowers the HSV value
        // and true raises it. DeepPressed goes further down than Pressed, and Disabled works
        // through the alpha.
        QVERIFY(MacOS::applyEffect(blue, SystemEffects::Pressed, false).valueF() < blue.valueF());
        QVERIFY(MacOS::applyEffect(blue, SystemEffects::Pressed, true).valueF() > blue.valueF());
        QVERIFY(MacOS::applyEffect(blue, SystemEffects::DeepPressed, false).valueF()
                < MacOS::applyEffect(blue, SystemEffects::Pressed, false).valueF());
        QVERIFY(MacOS::applyEffect(blue, SystemEffects::Disabled, false).alpha() < 255);
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiColors)
#include "tst_korvanticolors.moc"
