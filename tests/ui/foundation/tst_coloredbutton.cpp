/*
 * Tests the button in two layers. The look, a plain value with static helpers, is asked directly
 * for its tile colour, layout, size hint and caption, with no window needed. The widget is then
 * shown in a window, given real clicks and keys, and judged by the signals it raises, the keys it
 * lets through and the pixels it paints. The painting tests mix the expected translucent colours
 * with the window's blue themselves, so they rest on the same colour values that the first layer
 * checks.
 */
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/lswindow.h"

#include "testenvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QtTest>

using namespace KorvantiColors;

namespace {

// What a translucent tile looks like over the window blue.
QColor over(const QColor &top, const QColor &bottom)
{
    // Ordinary blending onto an opaque ground: each channel is top times alpha plus bottom times
    // the rest. At alpha 180, about 0.71, the tile gives 71 percent of the colour and the window
    // 29.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

bool near(const QColor &a, const QColor &b)
{
    // Painting rounds to whole channel values and may round differently from over(), so each
    // channel may be off by 2. Alpha is not compared.
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Counts the paint events of the object it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the button still paints while it is being
        // counted.
        return false;
    }
};

class Host : public lsWindow
{
public:
    QList<int> keys;

protected:
    // A key the button does not take travels on to its parent window and is recorded here. A key
    // missing from the list was used up by the button.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

class TestColoredButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tileColour_data()
    {
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("isCancel");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");

        // Its alpha of 200 is part of the check: a background colour must come back with its own
        // opacity, not with the 180 of the default and cancel tiles.
        const QColor purple(0x80, 0x20, 0x90, 200);
        // The values are written alpha first: 0xE6 is an opacity of 230 over the near-white
        // 0xF8F9FA. The state and pressed rows use the same near-white and differ in opacity
        // alone, 175 and 210.
        QTest::newRow("plain") << false << false << false << false << false << true << fromValue(0xE6F8F9FA);
        QTest::newRow("default") << true << false << false << false << false << true << fromValue(0xB473A839);
        QTest::newRow("cancel") << false << true << false << false << false << true << fromValue(0xB4C71C22);
        // The rows with two flags set fix the order of precedence. Changing the order of the tests
        // in tileColor() breaks these while the rows with one flag still pass.
        QTest::newRow("default wins over cancel") << true << true << false << false << false << true << fromValue(0xB473A839);
        QTest::newRow("background wins over default") << true << false << true << false << false << true << purple;
        QTest::newRow("state") << false << false << false << true << false << true << fromValue(0xAFF8F9FA);
        QTest::newRow("pressed wins over state") << false << false << false << true << true << true << fromValue(0xD2F8F9FA);
        QColor faded = fromValue(0xD2F8F9FA);
        // The pressed tile's 210 becomes 105. State and pressed are both set in this row, so the
        // fading is shown to come after the tile is chosen, not in place of the choice.
        faded.setAlphaF(faded.alphaF() / 2);
        QTest::newRow("disabled: the same tile at half the opacity") << false << false << false << true << true << false << faded;
    }

    void tileColour()
    {
        QFETCH(bool, isDefault);
        QFETCH(bool, isCancel);
        QFETCH(bool, background);
        QFETCH(bool, state);
        QFETCH(bool, down);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        ColoredButtonLook look;
        look.isDefault = isDefault;
        look.isCancel = isCancel;
        if (background)
            look.backgroundColor = ColorGroup(QColor(0x80, 0x20, 0x90, 200));
        look.state = state;
        look.mouseDown = down;
        look.enabled = enabled;
        QCOMPARE(look.tileColor(), expected);
    }

    void layout_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<qreal>("lineHeight");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<qreal>("gap");
        // The icon counts as 16 by 16, so (25 - 16) / 2 = 4.5 each way. Halves are kept, not
        // rounded.
        QTest::newRow("icon only") << QSizeF(25, 25) << true << 0.0 << 0.0 << QPointF(4.5, 4.5) << 0.0;
        QTest::newRow("caption only") << QSizeF(80, 24) << false << 30.0 << 15.0 << QPointF(25, 4.5) << 0.0;
        // Icon, gap and caption are centred as one block: 16 + 2 + 30 = 48, so it starts at (80 -
        // 48) / 2 = 16. Its height is the taller of the two, the icon's 16, which gives y = 4.
        QTest::newRow("icon and caption") << QSizeF(80, 24) << true << 30.0 << 15.0 << QPointF(16, 4) << 2.0;
        // Centring would start at (80 - 120) / 2 = -20. The start is held at 0 so that the
        // beginning of the caption stays visible.
        QTest::newRow("caption wider than the button") << QSizeF(80, 24) << false << 120.0 << 15.0 << QPointF(0, 4.5) << 0.0;
    }

    void layout()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, icon);
        QFETCH(qreal, textWidth);
        QFETCH(qreal, lineHeight);
        QFETCH(QPointF, origin);
        QFETCH(qreal, gap);
        const auto place = ColoredButtonLook::layout(size, icon, textWidth, lineHeight);
        QCOMPARE(place.origin, origin);
        QCOMPARE(place.gap, gap);
    }

    // A caption is never cut mid-letter: what does not fit ends in an
    // ellipsis, and a button at its size hint shows the whole caption.
    void captionFitsOrIsElided_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short caption") << QStringLiteral("Send") << false << 80 << true;
        QTest::newRow("too long for 80") << QStringLiteral("Apply change to every open document") << false << 80 << false;
        QTest::newRow("the icon takes room") << QStringLiteral("Open Recent…") << true << 80 << false;
        // A width of 0 is not a real width but asks the test to take the one that sizeHint() gives
        // for this caption.
        QTest::newRow("at its size hint") << QStringLiteral("Apply change to every open document") << false << 0 << true;
        QTest::newRow("with an icon, at its size hint") << QStringLiteral("Open Recent…") << true << 0 << true;
    }

    void captionFitsOrIsElided()
    {
        QFETCH(QString, text);
        QFETCH(bool, icon);
        QFETCH(int, width);
        QFETCH(bool, whole);
        const QFontMetricsF metrics(QApplication::font());
        // The hint is worked out from the same font metrics that caption() gets next. The two must
        // agree on margins, or a button at its own hint would cut its text.
        if (width == 0)
            width = ColoredButtonLook::sizeHint(icon, metrics.horizontalAdvance(text)).width();
        const QString shown = ColoredButtonLook::caption(text, metrics, width, icon);
        if (whole) {
            QCOMPARE(shown, text);
        } else {
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(shown.chopped(1)));
            // This line decides the "Open Recent…" case: that caption already ends in an ellipsis,
            // so uncut it would pass both checks above. With an icon, 16 + 2 = 18 are gone and the
            // text must stay under 62.
            QVERIFY(metrics.horizontalAdvance(shown) < width - (icon ? 18 : 0));
        }
    }

    // A disabled button recedes: its tile lies closer to the window blue and
    // its caption is dimmer than an enabled one's.
    void disabledLooksFainter()
    {
        lsWindow window;
        window.resize(200, 60);
        QList<ColoredButton *> buttons;
        for (int i = 0; i < 2; ++i) {
            auto *button = new ColoredButton(QStringLiteral("Commit"), &window);
            button->setGeometry(10 + 90 * i, 10, 80, 24);
            // Both are default buttons, so the tiles start from the same green and enabled or
            // disabled is all that sets them apart.
            button->setDefault(true);
            buttons << button;
        }
        buttons[1]->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor blue = fromValue(DarkBlue);
        // The sum of the channel differences. A fainter tile lets more of the window through and
        // so lies nearer to its blue.
        const auto distance = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        int tile[2];
        int caption[2];
        const QImage picture = window.grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        for (int i = 0; i < 2; ++i) {
            const QPoint origin = buttons[i]->pos();
            // A spot near the lower left corner, inside the tile but clear of the centred caption.
            // Positions are scaled because the image is in device pixels.
            tile[i] = distance(picture.pixelColor((origin + QPoint(4, 20)) * scale), blue);
            caption[i] = 0;
            // The brightest pixel along the middle line stands for the caption, so the test need
            // not know where the letters fall.
            for (int x = 10; x < 70; ++x)
                caption[i] = qMax(caption[i], picture.pixelColor((origin + QPoint(x, 12)) * scale).lightness());
        }
        QVERIFY2(tile[1] < tile[0], qPrintable(QStringLiteral("tiles: %1 %2").arg(tile[0]).arg(tile[1])));
        // The margin of 40 asks for a dimming one can see, not a difference that smoothing of the
        // letters could make.
        QVERIFY2(caption[1] + 40 < caption[0], qPrintable(QStringLiteral("captions: %1 %2").arg(caption[0]).arg(caption[1])));
    }

    void pressedByPointerAndKeys()
    {
        Host host;
        host.resize(200, 100);
        auto *button = new ColoredButton(QStringLiteral("Send"), &host);
        button->setGeometry(10, 10, 80, 24);
        button->setFocusPolicy(Qt::StrongFocus);
        int pressed = 0;
        connect(button, &ColoredButton::Pressed, this, [&pressed]() { ++pressed; });
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12));
        QCOMPARE(pressed, 1);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12)); // a double press: no Pressed
        QCOMPARE(pressed, 1);
        // Lets the time for a double press run out, so the next click counts as a press of its
        // own.
        QTest::qWait(550);
        QTest::mouseClick(button, Qt::RightButton, {}, QPoint(40, 12)); // contextual, still a press
        QCOMPARE(pressed, 2);

        button->setFocus();
        // Focus arrives only once the window is active, which can take a few turns of the event
        // loop. Keys sent earlier might not reach the button.
        QVERIFY(TestEnvironment::waitFor([button]() { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        // Two presses by pointer and three by key.
        QCOMPARE(pressed, 5);
        QTest::keyClick(button, Qt::Key_A);
        QCOMPARE(pressed, 5);
        // The list holds A alone, so it also shows that Space, Return and Enter were used up by
        // the button and did not reach the window as well.
        QCOMPARE(host.keys, QList<int>({Qt::Key_A})); // left to the window

        // A call from code raises the signal just as a click does.
        button->Press();
        QCOMPARE(pressed, 6);
    }

    // A look set while the button is on screen shows without waiting for the
    // pointer to pass over it (the git button learns its colour from git).
    void lookSettersRepaint_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::newRow("background colour") << "background";
        QTest::newRow("default") << "default";
        QTest::newRow("cancel") << "cancel";
    }

    void lookSettersRepaint()
    {
        QFETCH(QString, setter);
        lsWindow window;
        window.resize(200, 60);
        auto *button = new ColoredButton(QStringLiteral("Git"), &window);
        button->setGeometry(10, 10, 80, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Paint events left over from showing the window are handled before the counter is
        // attached. Otherwise one of them could be counted and the test would pass with a setter
        // that repaints nothing.
        QCoreApplication::processEvents();
        PaintCounter counter;
        button->installEventFilter(&counter);
        if (setter == QLatin1String("background"))
            button->setBackgroundColor(ColorGroup(QColor(0x73A839)));
        else if (setter == QLatin1String("default"))
            button->setDefault(true);
        else
            button->setCancel(true);
        // A repaint may be queued rather than done within the setter, so the test waits for it.
        QVERIFY(TestEnvironment::waitFor([&]() { return counter.paints > 0; }));
    }

    void paintsThePaletteColours()
    {
        lsWindow window;
        window.resize(200, 100);
        auto *plain = new ColoredButton(&window);
        plain->setGeometry(10, 10, 80, 24);
        auto *send = new ColoredButton(QStringLiteral("Commit"), &window);
        send->setGeometry(100, 10, 80, 24);
        send->setDefault(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor blue = fromValue(DarkBlue);
        // Each call grabs the window afresh, so it shows the button as it is at that moment,
        // pressed or not. Points are in window units and are scaled to the image's pixels.
        const auto pixel = [&window](QPoint at) {
            const QImage picture = window.grab().toImage();
            return picture.pixelColor(at * picture.devicePixelRatio());
        };
        // The button without a caption leaves the whole tile free to sample. The opacities 230 and
        // 180 are the 0xE6 and 0xB4 of the tileColour() rows.
        QVERIFY(near(pixel(QPoint(50, 14)), over(SetAlphaChannel(fromValue(NearWhite), 230), blue)));
        QVERIFY(near(pixel(QPoint(104, 30)), over(SetAlphaChannel(fromValue(Green), 180), blue)));
        QCOMPARE(pixel(QPoint(10, 10)), blue); // the rounded corner leaves the window showing

        // The caption is near-white, centred.
        const QImage picture = send->grab().toImage();
        bool sawCaption = false;
        // The tile's green has a lightness of about 112 before blending, well below 200, so a
        // pixel this bright can only belong to the caption. The grab is of the button alone, so x
        // and y are its own.
        for (int x = 20; x < 60 && !sawCaption; ++x)
            sawCaption = picture.pixelColor(QPoint(x, 12) * picture.devicePixelRatio()).lightness() > 200;
        QVERIFY(sawCaption);

        // The pressed look shows while the pointer is down.
        const QColor before = pixel(QPoint(50, 14));
        QTest::mousePress(plain, Qt::LeftButton, {}, QPoint(40, 12));
        // Taken while the button is still held; after the release the same point has to return to
        // its earlier colour within the tolerance of near().
        const QColor during = pixel(QPoint(50, 14));
        QVERIFY(during.lightness() > before.lightness());
        QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(40, 12));
        QVERIFY(near(pixel(QPoint(50, 14)), before));

        plain->setCancel(true);
        plain->setText(QStringLiteral("Cancel"));
        // The point is 5 in and 20 down within the button, beside the new caption, so it reads
        // bare tile. It also shows that cancel takes effect on a button already on screen.
        QVERIFY(near(pixel(QPoint(15, 30)), over(SetAlphaChannel(fromValue(Red), 180), blue)));
    }
};

MARVOLIN_TEST_MAIN(TestColoredButton)
#include "tst_coloredbutton.moc"
