// Mouse events go through the window system, as a real pointer's do: to the
// widget under the pointer or holding the press, with entering and leaving.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/controls/korvantilink.h"
#include "ui/controls/linklook.h"
#include "ui/foundation/korvantianimator.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"

#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

using namespace KorvantiColors;

// Test rows keep their values in Qt's meta-type system, so std::optional<QRectF> is declared here,
// at global scope and ahead of the addColumn and QFETCH calls that use it in the placement test.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// The link is a child of the window and is deleted with it, so the raw pointer is valid as long as
// this object lives.
struct Window
{
    QWidget window;
    KorvantiLink *link;

    Window()
    {
        window.resize(300, 100);
        link = new KorvantiLink(&window);
        // The link covers x 50 to 169 and y 30 to 53 of the window. The point (100, 40) used by
        // enter() lies inside it and the drag target (250, 90) outside; moving the link means
        // checking both.
        link->setGeometry(50, 30, 120, 24);
        link->setText(QStringLiteral("marked"));
        // The tests repeat this colour as their base when they work out the expected tints, so the
        // two have to change together.
        link->setTextColor(ColorGroup(QColor(40, 120, 200)));
    }

    // Has to succeed before pointer events are sent, as those go through the exposed window. The
    // result is returned because QVERIFY returns without a value and fits only void functions;
    // callers wrap the call in it.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Positions in the window, as a pointer moves.
    void enter() { QTest::mouseMove(&window, QPoint(100, 40)); }
    void leave() { QTest::mouseMove(&window, QPoint(10, 10)); }
};

} // namespace

// The two data-driven tests call LinkLook's functions with plain values and need no widget. The
// others drive a real link and read its state back through signals, cursor, drawingColour() and
// pulseAmount().
class TestKorvantiLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed check has left it early, so
    // the override set in pulse() cannot leak into another test.
    void cleanup() { MacOS::setReducedMotionOverride(std::nullopt); }

    void colourByState_data()
    {
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        const QColor base(40, 120, 200);
        QTest::newRow("normal") << false << false << true << base;
        QTest::newRow("hovered") << true << false << true << Lighten(base, 20);
        QTest::newRow("pressed") << true << true << true << Darken(base, 10);
        // Being pressed decides the tint even when the pointer has left.
        QTest::newRow("pressed, pointer away") << false << true << true << Darken(base, 10);
        QTest::newRow("disabled") << false << false << false << Darken(base, 50);
        // The order of the tints counts: the hover lightening comes first and the disabled
        // darkening is applied to its result.
        QTest::newRow("disabled on top of hovered") << true << false << false << Darken(Lighten(base, 20), 50);
    }

    void colourByState()
    {
        QFETCH(bool, over);
        QFETCH(bool, down);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        QCOMPARE(LinkLook::colour(QColor(40, 120, 200), over, down, enabled), expected);
    }

    void placement_data()
    {
        QTest::addColumn<int>("iconPosition"); // -1: no icon
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<std::optional<QRectF>>("icon");
        QTest::addColumn<qreal>("textX");
        QTest::addColumn<qreal>("textTop");
        QTest::addColumn<qreal>("limit");

        // A link 100 x 60, padding 5, icon 16 (its picture 16 wide), line 14.
        using Box = std::optional<QRectF>;
        QTest::newRow("centred") << -1 << 0 << true << 40.0 << Box() << 30.0 << 23.0 << 40.0;
        QTest::newRow("left") << -1 << 1 << true << 40.0 << Box() << 5.0 << 23.0 << 40.0;
        // The right edge less the padding and the text: 100 - 5 - 40 = 55.
        QTest::newRow("right") << -1 << 3 << true << 40.0 << Box() << 55.0 << 23.0 << 40.0;
        // Text of 150 does not fit between the paddings, so it starts at 5 and gets 100 - 2 * 5 =
        // 90.
        QTest::newRow("too wide: cut to the room") << -1 << 2 << true << 150.0 << Box() << 5.0 << 23.0 << 90.0;
        // The text starts after padding, icon and padding again, 5 + 16 + 5 = 26, which leaves 100
        // - 5 - 26 = 69.
        QTest::newRow("icon left, too wide") << 0 << 0 << true << 150.0 << Box(QRectF(5, 22, 16, 16)) << 26.0 << 23.0
                                             << 69.0;
        // The text follows the icon with 5 between them: 7.5 + 16 + 5 = 28.5. In the next row,
        // without text, both sit 5 lower.
        QTest::newRow("icon on top") << 1 << 0 << true << 40.0 << Box(QRectF(42, 7.5, 16, 16)) << 30.0 << 28.5
                                     << 40.0;
        QTest::newRow("icon on top, no text: no reserve below")
            << 1 << 0 << false << 0.0 << Box(QRectF(42, 12.5, 16, 16)) << 50.0 << 33.5 << 0.0;
        // The icon sits at 100 - 5 - 16 = 79 and the text ends 5 before it, so it starts at 79 - 5
        // - 150 = -76, outside the link, with its full width as the limit.
        QTest::newRow("icon right: never cut") << 2 << 0 << true << 150.0 << Box(QRectF(79, 22, 16, 16)) << -76.0
                                               << 23.0 << 150.0;
    }

    void placement()
    {
        QFETCH(int, iconPosition);
        QFETCH(int, alignment);
        QFETCH(bool, hasText);
        QFETCH(qreal, textWidth);
        QFETCH(std::optional<QRectF>, icon);
        QFETCH(qreal, textX);
        QFETCH(qreal, textTop);
        QFETCH(qreal, limit);
        LinkLook::Input input;
        input.size = QSizeF(100, 60);
        input.hasIcon = iconPosition >= 0;
        input.iconWidth = 16;
        input.iconPosition = iconPosition;
        input.alignment = alignment;
        input.hasText = hasText;
        input.textWidth = textWidth;
        input.lineHeight = 14;
        input.ascent = 11;
        const auto placed = LinkLook::place(input);
        QCOMPARE(placed.icon, icon);
        QCOMPARE(placed.textX, textX);
        QCOMPARE(placed.textTop, textTop);
        QCOMPARE(placed.limit, limit);
        // The descent is 14 - 11 = 3, so with a text top of 23 the baseline is 11 + 23 - 1.5 =
        // 32.5.
        QCOMPARE(placed.baseline, 11 + textTop - 1.5); // half the descent above the line's own baseline
    }

    void pressedOnlyForAClickInside()
    {
        Window w;
        QVERIFY(w.show());
        QSignalSpy pressed(w.link, &KorvantiLink::Pressed);
        QSignalSpy entered(w.link, &KorvantiLink::MouseEnter);
        QSignalSpy exited(w.link, &KorvantiLink::MouseExit);
        const QColor base(40, 120, 200);

        w.enter();
        QCOMPARE(entered.count(), 1);
        QCOMPARE(w.link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w.link->drawingColour(), Lighten(base, 20));
        // The point is in the link's own coordinates, (60, 40) in the window. The pointer
        // therefore stays over the link and the hover tint is back after the release.
        QTest::mouseClick(w.link, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(w.link->drawingColour(), Lighten(base, 20));

        // Pressed, dragged away and released there: no click, and the pressed
        // tint goes.
        QTest::mousePress(w.link, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.link->drawingColour(), Darken(base, 10));
        QTest::mouseMove(&w.window, QPoint(250, 90));
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, QPoint(250, 90));
        QCOMPARE(pressed.count(), 1);
        // The exit may arrive later than the release, so it is waited for before the untinted
        // colour is checked.
        QVERIFY(TestEnvironment::waitFor([&]() { return exited.count() == 1; }));
        QCOMPARE(w.link->drawingColour(), base);

        // A double click is two clicks.
        w.enter();
        QTest::mouseDClick(w.link, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pressed.count(), 3);

        // Press() emits the signal without any pointer event, on top of the three clicks counted
        // so far.
        w.link->Press();
        QCOMPARE(pressed.count(), 4);
    }

    void disabledIgnoresThePointer()
    {
        Window w;
        w.link->setEnabled(false);
        QVERIFY(w.show());
        QSignalSpy pressed(w.link, &KorvantiLink::Pressed);
        w.enter();
        QTest::mouseClick(w.link, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pressed.count(), 0);
        // The pointer is over the link, yet the darkening starts from the plain base and not from
        // the hover tint.
        QCOMPARE(w.link->drawingColour(), Darken(QColor(40, 120, 200), 50));
        QVERIFY(w.link->cursor().shape() != Qt::PointingHandCursor);
    }

    void pulse()
    {
        // With reduced motion the request to pulse is dropped: the property stays false and no
        // animator child is created.
        MacOS::setReducedMotionOverride(true);
        KorvantiLink still;
        still.setIsPulsing(true);
        QVERIFY(!still.IsPulsing());
        QVERIFY(!still.findChild<KorvantiAnimator *>());

        // Set to false rather than left unset, so that the result does not depend on the setting
        // of the machine running the test.
        MacOS::setReducedMotionOverride(false);
        Window w;
        QVERIFY(w.show());
        w.link->setIsPulsing(true);
        QVERIFY(w.link->IsPulsing());
        // The glow grows to 10, shrinks, and grows again.
        QVERIFY(TestEnvironment::waitFor([&]() { return w.link->pulseAmount() == 10; }));
        // Falling below 5 in between ensures that the next wait for 10 sees a second rise and not
        // the first peak still standing.
        QVERIFY(TestEnvironment::waitFor([&]() { return w.link->pulseAmount() < 5; }));
        QVERIFY(TestEnvironment::waitFor([&]() { return w.link->pulseAmount() == 10; }));

        // Switched off, the running half winds down and the animator stops.
        w.link->setIsPulsing(false);
        auto *animator = w.link->findChild<KorvantiAnimator *>();
        QVERIFY(animator);
        // Switching off does not stop the animator at once, so the amount is compared with 0 after
        // it reports Stopped.
        QVERIFY(TestEnvironment::waitFor([&]() { return animator->State() == KorvantiAnimator::States::Stopped; }));
        QCOMPARE(w.link->pulseAmount(), 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it, or
// its meta-object would be missing when linking.
MARVOLIN_TEST_MAIN(TestKorvantiLink)
#include "tst_korvantilink.moc"
