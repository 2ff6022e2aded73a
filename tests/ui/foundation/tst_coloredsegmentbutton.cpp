/*
 * Drives a ColoredSegmentButton with simulated mouse, key and focus events and reads the outcome
 * from the Pressed signal, from public item state and from pixels of a grabbed picture. Selector
 * builds the control in a window and logs the indexes that Pressed carries. Tests that need
 * layout, events or pixels call show() first, because an item has no bounds until the control has
 * painted. Expected positions follow from a width of 119 split in three, so x 20, 60 and 100 fall
 * in segments 0, 1 and 2.
 */
#include "platform/runtimeexception.h"
#include "platform/settingsprovider.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/foundation/lswindow.h"

#include "testenvironment.h"

#include <QFile>
#include <QKeyEvent>
#include <QtTest>

using Item = ColoredSegmentButton::Item;

namespace {

// The document view's view selector: 119 x 25 with three segments.
struct Selector
{
    // Parent of the control and so its owner: the raw pointer below stays good for as long as the
    // Selector lives and needs no delete.
    lsWindow window;
    ColoredSegmentButton *control = nullptr;
    QList<int> pressed;
    QList<int> keysLeftToWindow;

    // Segments get the texts 0, 1, 2 and the help texts help 0, help 1, help 2, so a mixed-up
    // index shows in a comparison. Passing 0 gives a control without segments.
    explicit Selector(int segments = 3)
    {
        window.resize(200, 60);
        control = new ColoredSegmentButton(&window);
        control->setGeometry(10, 10, 119, 25);
        for (int i = 0; i < segments; ++i) {
            auto item = std::make_shared<ColoredSegmentButtonItem>(QString::number(i));
            item->HelpText = QStringLiteral("help %1").arg(i);
            control->Add(item);
        }
        QObject::connect(control, &ColoredSegmentButton::Pressed, control,
                         [this](int index, const Item &item) {
                             // A failed QCOMPARE returns from this lambda alone, so an index that
                             // does not match its item is reported and does not reach pressed.
                             QCOMPARE(control->items.at(index), item);
                             pressed << index;
                         });
    }

    // Exposure alone is not enough: painting fills in the bounds, so the wait goes on until the
    // first item has them. Without segments there is no item to ask, and LastIndex() being -1 ends
    // the wait at once.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window)
               && TestEnvironment::waitFor([this]() { return control->LastIndex() < 0 || control->items.first()->bounds; });
    }
};

} // namespace

class TestColoredSegmentButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a tooltips value stored by one row is
    // not left on disk for the next.
    void init() { QFile::remove(SettingsProvider::instance()->path()); }

    void segmentsAndErrors()
    {
        ColoredSegmentButton control;
        // LastIndex() is the segment count minus one: -1 for an empty control, 0 with one segment.
        QCOMPARE(control.LastIndex(), -1);
        auto item = std::make_shared<ColoredSegmentButtonItem>(QStringLiteral("a"), QStringLiteral("help"));
        control.Add(item);
        QCOMPARE(control.LastIndex(), 0);
        QCOMPARE(control.SegmentAt(0), item);
        QCOMPARE(item->parent.data(), &control);
        // With one segment, 0 is the sole valid index; one past the end and one below zero both
        // throw instead of returning a null item.
        QVERIFY_THROWS_EXCEPTION(RuntimeException, control.SegmentAt(1));
        QVERIFY_THROWS_EXCEPTION(RuntimeException, control.SegmentAt(-1));
        // The refused null must not leave an entry behind, which the size of 1 below confirms.
        QVERIFY_THROWS_EXCEPTION(RuntimeException, control.Add(nullptr));
        QCOMPARE(control.items.size(), 1);
        QVERIFY(!control.itemFromPoint(QPointF(1, 1))); // nothing is found before the first paint
    }

    // Items are shared, so a caller may keep one after its control is gone. The parent pointer has
    // to have cleared itself by then, or a text change would reach for a destroyed control.
    void anItemOutlivesItsControl()
    {
        auto item = std::make_shared<ColoredSegmentButtonItem>();
        {
            ColoredSegmentButton control;
            control.Add(item);
        }
        item->setText(QStringLiteral("still here"));
        QVERIFY(!item->parent);
    }

    void hitAreasAreFullThirds()
    {
        Selector s;
        QVERIFY(s.show());
        // Bounds are not rounded to whole pixels: 119 / 3 is about 39.67, so x 39.6 still belongs
        // to segment 0 and 39.7 already to segment 1.
        QCOMPARE(*s.control->items.at(1)->bounds, QRectF(119.0 / 3, 0, 119.0 / 3, 25));
        QCOMPARE(s.control->itemFromPoint(QPointF(39.6, 5)), s.control->items.at(0));
        QCOMPARE(s.control->itemFromPoint(QPointF(39.7, 5)), s.control->items.at(1));
        QCOMPARE(s.control->itemFromPoint(QPointF(118.9, 24)), s.control->items.at(2));
    }

    void pressedByPointer()
    {
        Selector s;
        s.control->items.at(1)->setEnabled(false);
        QVERIFY(s.show());

        // x 100 lies in segment 2, which runs from about 79.3 to 119. The click contains its
        // release, so isMouseDown is false again afterwards.
        QTest::mouseClick(s.control, Qt::LeftButton, {}, QPoint(100, 12));
        QCOMPARE(s.pressed, QList<int>({2}));
        QCOMPARE(s.control->focusedItem(), 2);
        QVERIFY(s.control->hasFocus());
        QVERIFY(!s.control->items.at(2)->isMouseDown);
        QVERIFY(!s.control->items.at(2)->State()); // the host decides what a press selects

        QTest::qWait(550); // past the double-press limit
        QTest::mouseClick(s.control, Qt::LeftButton, {}, QPoint(60, 12)); // disabled
        // List and marker are unchanged: a click on a disabled segment neither emits a press nor
        // moves the focus marker.
        QCOMPARE(s.pressed, QList<int>({2}));
        QCOMPARE(s.control->focusedItem(), 2);

        QTest::qWait(550);
        // Press and release are sent apart so that isMouseDown can be read while the button is
        // held.
        QTest::mousePress(s.control, Qt::LeftButton, {}, QPoint(5, 12));
        QVERIFY(s.control->items.at(0)->isMouseDown);
        QTest::mouseRelease(s.control, Qt::LeftButton, {}, QPoint(5, 12));
        QVERIFY(!s.control->items.at(0)->isMouseDown);
        QCOMPARE(s.pressed, QList<int>({2, 0}));
    }

    void pressedByKeys()
    {
        Selector s;
        s.control->items.at(1)->setEnabled(false);
        QVERIFY(s.show());
        QCOMPARE(s.control->focusedItem(), -1);
        s.control->setFocusPolicy(Qt::StrongFocus);
        // The marker is -1 until the focus arrives and then goes to segment 0. Focus may need a
        // pass of the event loop, hence the wait.
        s.control->setFocus();
        QVERIFY(TestEnvironment::waitFor([&s]() { return s.control->hasFocus(); }));
        QCOMPARE(s.control->focusedItem(), 0);

        // The marker goes to 1 (Return), to 2 and stays there (Space), then back to 0, where the
        // two surplus Left steps stop (Enter). That gives the presses 1, 2, 0.
        QTest::keyClick(s.control, Qt::Key_Right); // onto the disabled one: keys ignore Enabled
        QTest::keyClick(s.control, Qt::Key_Return);
        QTest::keyClick(s.control, Qt::Key_Right);
        QTest::keyClick(s.control, Qt::Key_Right); // stops at the end
        QTest::keyClick(s.control, Qt::Key_Space);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(s.control, Qt::Key_Left);
        QTest::keyClick(s.control, Qt::Key_Enter);
        QCOMPARE(s.pressed, QList<int>({1, 2, 0}));

        // Losing the focus keeps the marker.
        s.control->clearFocus();
        QCOMPARE(s.control->focusedItem(), 0);
    }

    // Pins down the marker of an empty control. Right leaves it at -1, the value of LastIndex(),
    // while Left brings it to 0 although no segment has that index, so Space must cope with a
    // marker that points at nothing.
    void keysWithoutSegments()
    {
        Selector s(0);
        s.control->setFocusPolicy(Qt::StrongFocus);
        QVERIFY(s.show());
        s.control->setFocus();
        QVERIFY(TestEnvironment::waitFor([&s]() { return s.control->hasFocus(); }));
        QTest::keyClick(s.control, Qt::Key_Right);
        QCOMPARE(s.control->focusedItem(), -1);
        QTest::keyClick(s.control, Qt::Key_Left);
        QCOMPARE(s.control->focusedItem(), 0);
        QTest::keyClick(s.control, Qt::Key_Space);
        QVERIFY(s.pressed.isEmpty());
    }

    void tooltipsFollowTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("any case") << QStringLiteral("tRUE") << true;
        QTest::newRow("off") << QStringLiteral("False") << false;
        QTest::newRow("one") << QStringLiteral("1") << true;
        QTest::newRow("other") << QStringLiteral("yes") << false;
    }

    void tooltipsFollowTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, shown);
        // The absent row passes a null string, which skips the write so that no value is stored;
        // an empty string that is not null would be written.
        if (!setting.isNull())
            SettingsProvider::instance()->setValue(QStringLiteral("tooltips"), setting);
        Selector s;
        s.control->items.at(2)->HelpText.clear();
        QVERIFY(s.show());
        // This text lets the wait notice when the control replaces the tooltip, even in the rows
        // where the replacement is empty.
        s.control->setToolTip(QStringLiteral("from the host"));
        QTest::mouseMove(s.control, QPoint(50, 10));
        QVERIFY(TestEnvironment::waitFor([&s]() { return s.control->toolTip() != QLatin1String("from the host"); }));
        QCOMPARE(s.control->toolTip(), shown ? QStringLiteral("help 1") : QString());
        QTest::mouseMove(s.control, QPoint(110, 10)); // no help text
        QVERIFY(TestEnvironment::waitFor([&s]() { return s.control->toolTip().isEmpty(); }));
    }

    void paintsStateAndFocus()
    {
        Selector s;
        s.control->items.at(1)->setState(true);
        QVERIFY(s.show());
        // Grabs a fresh picture on each call, so it shows the state of that moment. Positions are
        // in widget units and get scaled to the picture: (20, 12) is read at (40, 24) when the
        // device pixel ratio is 2.
        const auto pixel = [&s](int x, int y = 12) {
            const QImage picture = s.control->grab().toImage();
            return picture.pixelColor(QPoint(x, y) * picture.devicePixelRatio());
        };
        const QColor blue = KorvantiColors::fromValue(KorvantiColors::DarkBlue);
        const QColor plain = pixel(20), chosen = pixel(60);
        QVERIFY(plain.lightness() > blue.lightness());
        QVERIFY(chosen.lightness() > plain.lightness()); // less transparent
        QCOMPARE(pixel(0, 0).rgb(), blue.rgb()); // the first segment's left corners are round
        QCOMPARE(pixel(37, 0).rgb(), plain.rgb()); // but not its right ones

        s.control->setFocus();
        QVERIFY(TestEnvironment::waitFor([&s]() { return s.control->hasFocus(); }));
        const QColor accent = KorvantiColors::MacOS::Accent();
        const QColor focused = pixel(20);
        // A nearly grey accent has no useful hue, so the comparison is waived for it and the next
        // check, that the fill changed at all, carries the test.
        QVERIFY(qAbs(focused.hue() - accent.hue()) < 30 || accent.saturation() < 30);
        QVERIFY(focused != plain);
    }

    // The chosen segment stands out from the others, and so does a pressed
    // one, whatever tint the control has.
    void chosenSegmentStandsOut_data()
    {
        QTest::addColumn<QColor>("tint");
        // An invalid colour means no tint: the test then skips setBackgroundColor() and the
        // control keeps its own background.
        QTest::newRow("no tint") << QColor();
        QTest::newRow("translucent tint") << QColor(0x28, 0xA7, 0x45, 60);
        QTest::newRow("opaque tint") << QColor(0x28, 0xA7, 0x45);
    }

    void chosenSegmentStandsOut()
    {
        QFETCH(QColor, tint);
        Selector s;
        if (tint.isValid())
            s.control->setBackgroundColor(ColorGroup(tint));
        s.control->items.at(1)->setState(true);
        QVERIFY(s.show());
        // How far a segment's fill stands off the window blue behind it.
        const QColor blue = KorvantiColors::fromValue(KorvantiColors::DarkBlue);
        // Adds up the differences of the three channels, from 0 to 765, so 10 steps in each count
        // as 30. Distance is used instead of lightness because a tinted fill may differ from the
        // blue in either direction.
        const auto contrast = [&s, &blue](int x) {
            const QImage picture = s.control->grab().toImage();
            const QColor c = picture.pixelColor(QPoint(x, 3) * picture.devicePixelRatio());
            return qAbs(c.red() - blue.red()) + qAbs(c.green() - blue.green()) + qAbs(c.blue() - blue.blue());
        };
        const int plain = contrast(20);
        QVERIFY2(contrast(60) > plain, qPrintable(QStringLiteral("%1 against %2").arg(contrast(60)).arg(plain)));

        // The button stays down while the picture is taken, since the look under test belongs to
        // the held state.
        QTest::mousePress(s.control, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(contrast(100) > plain);
        QTest::mouseRelease(s.control, Qt::LeftButton, {}, QPoint(100, 12));
    }
};

// The generated moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
MARVOLIN_TEST_MAIN(TestColoredSegmentButton)
#include "tst_coloredsegmentbutton.moc"
