/*
 * Checks a tab bar style's defaults, the values it takes from the system, its cloning, and how
 * styles from ForSystem react when dark mode flips. The appearance is forced through one shared
 * override, which cleanup clears so that no test passes its mode on to the next. A border width
 * set by hand serves as the probe: a reload puts it back to 0, so a value that survives shows that
 * no reload took place.
 */
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/tabbar/korvantitabbarstyle.h"

#include "testenvironment.h"

#include <QtTest>

class TestTabBarStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { KorvantiColors::MacOS::setDarkModeOverride(std::nullopt); }

    void systemValues()
    {
        // A fresh style has a border of 1 and no item colours, so the zeros and colours checked
        // further down can only come from loadSystemValues.
        KorvantiTabBarStyle style;
        QCOMPARE(style.BorderWidth, 1.0);
        QCOMPARE(style.OverflowBorderWidth, qint64(-1));
        QVERIFY(!style.ItemBackgroundColor && !style.DropIndicatorColor);
        style.TextSize = 13;
        style.OverflowBorderRadius = 6;

        style.loadSystemValues();
        QCOMPARE(style.BorderWidth, 0.0);
        QCOMPARE(style.BorderRadius, qint64(0));
        // Settings that are not colours stay as the user made them.
        QCOMPARE(style.TextSize, qint64(13));
        QCOMPARE(style.OverflowBorderRadius, qint64(6));
        QVERIFY(!style.IsSystemAdaptive);
        QCOMPARE(style.ItemCloseButtonBackgroundColor->current().alpha(), 0);
        QCOMPARE(style.OverflowBorderColorHover, style.OverflowBorderColor);
        QCOMPARE(style.OverflowBorderColorPressed, style.OverflowBorderColor);
        QCOMPARE(style.ItemBackgroundColorSelected->current(), KorvantiColors::MacOS::Accent());
    }

    void cloneIsIndependent()
    {
        auto style = KorvantiTabBarStyle::ForSystem();
        style->TextFont = QStringLiteral("Serif");
        const auto copy = style->Clone();
        QCOMPARE(copy->TextFont, QStringLiteral("Serif"));
        QVERIFY(copy->IsSystemAdaptive);
        QCOMPARE(copy->ItemBackgroundColor, style->ItemBackgroundColor);
        copy->TextFont = QStringLiteral("Mono");
        copy->ItemBackgroundColor = ColorGroup(QColor(1, 2, 3));
        QCOMPARE(style->TextFont, QStringLiteral("Serif"));
        QVERIFY(style->ItemBackgroundColor != copy->ItemBackgroundColor);

        // Only the original follows the appearance; the copy waits for a paint.
        copy->BorderWidth = 5;
        style->BorderWidth = 5;
        // Negating the current mode makes this a real change on a light and on a dark machine. The
        // comparisons follow without an event loop, so the reload must happen inside the call.
        KorvantiColors::MacOS::setDarkModeOverride(!KorvantiColors::MacOS::IsDarkMode(false));
        QCOMPARE(style->BorderWidth, 0.0);
        QCOMPARE(copy->BorderWidth, 5.0);
    }

    void systemStylesFollowTheAppearanceWhileTheyLive()
    {
        // A forced light start makes the later switch to dark a change on every machine.
        KorvantiColors::MacOS::setDarkModeOverride(false);
        auto first = KorvantiTabBarStyle::ForSystem();
        auto second = KorvantiTabBarStyle::ForSystem();
        {
            // A released style: the appearance change below must not reach it.
            auto released = KorvantiTabBarStyle::ForSystem();
        }
        first->BorderWidth = second->BorderWidth = 3;
        KorvantiColors::MacOS::setDarkModeOverride(true);
        QCOMPARE(first->BorderWidth, 0.0);
        QCOMPARE(second->BorderWidth, 0.0);
        QCOMPARE(first->ItemForegroundColor->current(), KorvantiColors::MacOS::TextControl());
    }
};

MARVOLIN_TEST_MAIN(TestTabBarStyle)
#include "tst_tabbarstyle.moc"
