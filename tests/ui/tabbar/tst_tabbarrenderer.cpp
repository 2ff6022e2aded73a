#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/tabbar/korvantitabbarrenderer.h"
#include "ui/tabbar/korvantitabbarstyle.h"
#include "ui/tabbar/tablayout.h"
#include "ui/tabbar/tabstrippainter.h"

#include "testenvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

#include <memory>

using Types = TabStrip::OverflowTypes;
using WidthTypes = KorvantiTabBarItem::WidthTypes;

// Lets an optional rectangle be the type of a test data column, which Qt Test stores as a
// QVariant.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace QTest {
// Makes a failed QCOMPARE print the rectangle, or "none" when there is no value. Qt Test frees the
// returned string with delete[], so the literal has to be copied with qstrdup and must not be
// returned directly.
template<>
inline char *toString(const std::optional<QRectF> &rect)
{
    return rect ? QTest::toString(*rect) : qstrdup("none");
}
} // namespace QTest

namespace {


// A tab strip without a widget: its size, scale and font are plain values, and
// it paints into a picture of its own size at its scale.
struct PlainStrip : TabStrip
{
    int width = 400;
    int height = 30;
    qreal scale = 1;
    bool enabled = true;
    QFont font;
    // Both input and output of a paint: tests set the selection, hover, scroll and drag fields
    // here, and painting writes the drawing area, the scroll button bounds and the total width
    // back.
    TabStripState state;

    PlainStrip() { state.Renderer = std::make_shared<KorvantiTabBarRenderer>(); }

    int Width() const override { return width; }
    int Height() const override { return height; }
    qreal ScaleFactor() const override { return scale; }
    QFont BaseFont() const override { return font; }
    bool Enabled() const override { return enabled; }
    OverflowTypes OverflowType() const override { return state.mOverflowType; }
    TabItem HoverItem() const override { return state.mhoverItem; }
    TabItem SelectedItem() const override { return state.mSelectedItem; }
    // Goes through the current renderer, so replacing state.Renderer replaces the style too.
    std::shared_ptr<KorvantiTabBarStyle> Style() const override
    {
        return state.Renderer ? state.Renderer->Style : nullptr;
    }
    QImage BitmapForCaching(qreal w, qreal h) const override
    {
        // The size is cut to whole points before it is scaled: a width of 76.6 gives 76 pixels at
        // scale 1 and 152 at scale 2, not 153. The minimum of 1 keeps the picture from being null,
        // which a painter cannot draw on.
        QImage picture(qMax(1, int(int(w) * scale)), qMax(1, int(int(h) * scale)), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, painters on this picture work in points, so the same coordinates
        // serve at each scale.
        picture.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, and several tests read alpha 0 where nothing was
        // drawn.
        picture.fill(Qt::transparent);
        return picture;
    }

    // Needs a renderer in the state. The reference belongs to that renderer, so fetch it again
    // after replacing state.Renderer.
    KorvantiTabBarRenderer &renderer() { return *state.Renderer; }

    // Appends a tab of a fixed width.
    TabItem add(qint64 fixedWidth, const QString &text = QString())
    {
        auto item = std::make_shared<KorvantiTabBarItem>(text, QIcon());
        item->setWidthType(KorvantiTabBarItem::WidthTypes::Fixed);
        item->setWidth(fixedWidth);
        state.items.append(item);
        return item;
    }

    // One paint of the whole strip, as the bar's paint handler does it.
    QImage paint(const TabStripPainter::DisallowReorder &disallow = {})
    {
        QImage canvas = BitmapForCaching(width, height);
        QPainter g(&canvas);
        // The state is handed over to be changed: after this call the tabs' bounds and the strip's
        // drawing area match the returned picture.
        TabStripPainter::paint(g, QSizeF(width, height), *this, state, disallow);
        return canvas;
    }
};

// The colour of the pixel at point (x, y) of a picture with a scale.
QColor pixelAt(const QImage &picture, double x, double y)
{
    // Truncation picks the pixel that contains the point: x 399.5 is pixel 399 at scale 1 and
    // pixel 799 at scale 2, the last column of a 400 wide strip in both cases.
    const qreal scale = picture.devicePixelRatio();
    return picture.pixelColor(int(x * scale), int(y * scale));
}

// Whether two colours differ by at most `tolerance` in every channel.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    // Alpha counts as a channel, so a half transparent pixel does not match an opaque colour of
    // the same red, green and blue.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

const QList<qreal> Scales = {1, 2};

QColor blue()
{
    return KorvantiTabBarRenderer::selectionBlue();
}

QIcon redIcon()
{
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    return QIcon(QPixmap::fromImage(picture));
}

// The width of a text as the renderer measures it.
double textWidth(const PlainStrip &strip, const QString &text)
{
    // Metrics are taken for a picture made the same way as the painted ones, because text widths
    // can depend on the resolution of the device. Its size of 10 by 10 plays no part.
    const QImage device = strip.BitmapForCaching(10, 10);
    return QFontMetricsF(strip.font, &device).horizontalAdvance(text);
}

// A renderer that gives no picture for one tab.
class SkippingRenderer : public KorvantiTabBarRenderer
{
public:
    TabItem skipped;
    QImage PaintItem(const TabStrip &bar, const TabItem &item) override
    {
        // A null picture stands for a tab that cannot be drawn. Other tabs take the normal path,
        // so their geometry stays comparable with the plain renderer's.
        return item == skipped ? QImage() : KorvantiTabBarRenderer::PaintItem(bar, item);
    }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". A failing check returns from the slot at once, so code after it, such as resetting
// the appearance, does not run.
class TestTabBarRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so a dark appearance left behind by a failed check
    // does not reach the next one.
    void init() { KorvantiColors::MacOS::setDarkModeOverride(false); }
    void cleanupTestCase() { KorvantiColors::MacOS::setDarkModeOverride(std::nullopt); }

    void tabWidths_data()
    {
        // The order of the columns is the order in which each row streams its values, and the
        // types have to match those fetched in the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("stripWidth");
        QTest::addColumn<double>("expected"); // plus the text's width where `plusText`
        QTest::addColumn<bool>("plusText");
        QTest::addColumn<double>("closeLeft"); // -1: no close box; plus the text's width where `closePlusText`
        QTest::addColumn<bool>("closePlusText");

        const QString readme = QStringLiteral("Readme");
        QTest::newRow("automatic, text") << 0 << 0 << readme << false << false << 400 << 36.0 << true << -1.0 << false;
        // In the rows with a close box, the box's left edge plus its 16 and a margin of 18 gives
        // the tab's width: 50 + 16 + 18 = 84 here, 42 + 16 + 18 = 76 without text, and 116 + 16 +
        // 18 = 150 for the fixed tab.
        QTest::newRow("automatic, all") << 0 << 0 << readme << true << true << 400 << 84.0 << true << 50.0 << true;
        QTest::newRow("automatic, empty") << 0 << 0 << QString() << false << false << 400 << 36.0 << false << -1.0 << false;
        QTest::newRow("automatic, icon and close") << 0 << 0 << QString() << true << true << 400 << 76.0 << false << 42.0 << false;
        // A type outside the known ones is sized like an automatic tab: the width of 200 is
        // ignored.
        QTest::newRow("unknown type") << 3 << 200 << readme << false << false << 400 << 36.0 << true << -1.0 << false;
        QTest::newRow("fixed below 50") << 1 << 30 << QString() << false << false << 400 << 50.0 << false << -1.0 << false;
        // A tab this narrow gets no close box although it asks for one, while its icon is still
        // drawn: the test probes for the red at x 26 in this row too.
        QTest::newRow("fixed 50, no room") << 1 << 50 << readme << true << true << 400 << 50.0 << false << -1.0 << false;
        QTest::newRow("fixed, room for close") << 1 << 150 << readme << false << true << 400 << 150.0 << false << 116.0 << false;
        // The long title takes the room the close box would need, so the box is dropped rather
        // than laid over the text.
        QTest::newRow("fixed, text elided") << 1 << 120 << QStringLiteral("A title far too long for its tab") << false
                                            << true << 400 << 120.0 << false << -1.0 << false;
        // The lower limit of 50 holds for percentages as well: 10 percent of 300 is 30, which
        // becomes 50.
        QTest::newRow("percent below 50") << 2 << 10 << QString() << false << false << 300 << 50.0 << false << -1.0 << false;
        QTest::newRow("percent") << 2 << 50 << QString() << false << false << 300 << 150.0 << false << -1.0 << false;
        // 41 percent of 301 is 123.41, so the picture is 123 pixels wide at scale 1 and 246 at
        // scale 2.
        QTest::newRow("percent, truncated") << 2 << 41 << QString() << false << false << 301 << 123.41 << false << -1.0 << false;
    }

    void tabWidths()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(bool, icon);
        QFETCH(bool, close);
        QFETCH(int, stripWidth);
        QFETCH(double, expected);
        QFETCH(bool, plusText);
        QFETCH(double, closeLeft);
        QFETCH(bool, closePlusText);

        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            strip.width = stripWidth;
            // Built by hand because the strip's add() forces a fixed width. The tab is not put in
            // the strip's list either: PaintItem gets it directly.
            auto item = std::make_shared<KorvantiTabBarItem>(text, icon ? redIcon() : QIcon());
            // The cast lets a number without a matching enumerator through, which the "unknown
            // type" row relies on.
            item->setWidthType(WidthTypes(type));
            item->setWidth(width);
            item->setHasCloseButton(close);
            const double tw = textWidth(strip, text);

            const QImage picture = strip.renderer().PaintItem(strip, item);
            // Cut to whole points first and scaled afterwards, the same order as in
            // BitmapForCaching.
            const int points = int(expected + (plusText ? tw : 0));
            QCOMPARE(picture.width(), int(points * scale));
            QCOMPARE(picture.height(), int(30 * scale));
            if (closeLeft < 0) {
                QVERIFY(!item->closeBounds);
            } else {
                QVERIFY(item->closeBounds);
                // No strip has been composed, so the box is still relative to the tab itself. It
                // is centred in the height: (30 - 16) / 2 = 7.
                QCOMPARE(*item->closeBounds, QRectF(closeLeft + (closePlusText ? tw : 0), 7, 16, 16));
            }
            if (icon) // the icon's square begins 18 in
                QVERIFY(near(pixelAt(picture, 26, 15), Qt::red));
        }
    }

    void layoutOverlapsAndStacksTabs()
    {
        PlainStrip strip;
        const TabItem first = strip.add(100);
        const TabItem second = strip.add(100);
        const TabItem third = strip.add(100);
        // Each tab starts 10 before its left neighbour ends, giving left edges 0, 90 and 180 and a
        // total of 3 * 100 - 2 * 10 = 280.
        QImage painted = strip.paint();
        QCOMPARE(*first->bounds, QRectF(0, 0, 100, 30));
        QCOMPARE(*second->bounds, QRectF(90, 0, 100, 30));
        QCOMPARE(*third->bounds, QRectF(180, 0, 100, 30));
        QCOMPARE(strip.state.totalWidth, 280.0);
        // A later tab lies over its left neighbour (their sides overlap near
        // the bottom)...
        QVERIFY(near(pixelAt(painted, 95, 29), KorvantiTabBarRenderer::lightSurface(), 12));

        // ...unless that neighbour is selected: the selected tab lies on top.
        strip.state.mSelectedItem = first;
        // The probe at x 95 lies in the overlap of the first two tabs, from 90 to 100, so its
        // colour tells which of them was drawn last.
        painted = strip.paint();
        QVERIFY(near(pixelAt(painted, 95, 29), blue(), 12));

        // A tab without a picture takes no place, but the next one still
        // moves 10 to the left.
        auto renderer = std::make_shared<SkippingRenderer>();
        renderer->skipped = first;
        strip.state.Renderer = renderer;
        // The first tab still has bounds from the earlier paints, and this one has to clear them.
        // The second then starts at 0 - 10 = -10 and the third at 80, so the total is 180.
        strip.paint();
        QVERIFY(!first->bounds);
        QVERIFY(first->image.isNull());
        QCOMPARE(second->bounds->left(), -10.0);
        QCOMPARE(strip.state.totalWidth, 180.0);
    }

    void tabLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");

        const QColor white(255, 255, 255), black(0, 0, 0);
        QTest::newRow("normal, light") << false << "normal" << true << KorvantiTabBarRenderer::lightSurface() << black;
        QTest::newRow("normal, dark") << true << "normal" << true << KorvantiTabBarRenderer::darkSurface() << white;
        QTest::newRow("selected") << false << "selected" << true << blue() << white;
        // Blue lightened by 50 goes past the top of the range: it stops there.
        QTest::newRow("hovered") << false << "hovered" << true << QColor(13, 111, 255) << white;
        QTest::newRow("hovered and selected") << false << "both" << true << QColor(13, 111, 255) << white;
        // No text colour is set here, so white is what the renderer picks for this dark fill. The
        // "own style" row gets black on its yellow in the same way.
        QTest::newRow("style fill") << false << "style fill" << true << QColor(128, 0, 0) << white;
        QTest::newRow("style text") << false << "style text" << true << KorvantiTabBarRenderer::lightSurface()
                                    << QColor(0, 160, 0);
        QTest::newRow("own style") << false << "own style" << true << QColor(255, 255, 0) << black;
        // Black at transparency 180 over the light fill.
        QTest::newRow("disabled") << false << "normal" << false << QColor(175, 175, 176) << QColor(0, 0, 0);
    }

    void tabLooks()
    {
        QFETCH(bool, dark);
        QFETCH(QString, look);
        QFETCH(bool, enabled);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        // Has to come before painting, as the built-in colours depend on the appearance. The next
        // row's init() sets it back to light.
        KorvantiColors::MacOS::setDarkModeOverride(dark);

        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            strip.enabled = enabled;
            // Full blocks: the text's middle is solid text colour.
            const QString blocks = QStringLiteral("\u2588\u2588\u2588");
            const TabItem item = strip.add(120, blocks);
            KorvantiTabBarStyle &style = *strip.renderer().Style;
            if (look == QLatin1String("selected") || look == QLatin1String("both"))
                strip.state.mSelectedItem = item;
            if (look == QLatin1String("hovered") || look == QLatin1String("both"))
                strip.state.mhoverItem = item;
            if (look == QLatin1String("style fill"))
                style.ItemBackgroundColor = ColorGroup(QColor(128, 0, 0));
            if (look == QLatin1String("style text"))
                style.ItemForegroundColor = ColorGroup(QColor(0, 160, 0));
            if (look == QLatin1String("own style")) {
                // The strip's style gets a different fill as well, so the yellow shows that the
                // tab's own style takes precedence.
                style.ItemBackgroundColor = ColorGroup(QColor(128, 0, 0));
                auto own = std::make_shared<KorvantiTabBarStyle>();
                own->ItemBackgroundColor = ColorGroup(QColor(255, 255, 0));
                item->setStyle(own);
            }

            // The fill is read at y 27, below the text. The text is read at half its width from
            // where it begins, 18 in.
            const QImage painted = strip.paint();
            QVERIFY2(near(pixelAt(painted, 60, 27), fill, 3),
                     qPrintable(pixelAt(painted, 60, 27).name() + QLatin1String(" at scale ") + QString::number(scale)));
            if (enabled)
                QVERIFY(near(pixelAt(painted, 18 + textWidth(strip, blocks) / 2, 15), text, 3));
        }
    }

    void stripChrome()
    {
        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            KorvantiTabBarStyle &style = *strip.renderer().Style;
            style.BorderColor = ColorGroup(QColor(255, 0, 0));
            style.BorderWidth = 2;
            const QColor background = KorvantiColors::Darken(QColor(0x49, 0x50, 0x57), 5);

            // An empty strip shows its background and nothing else.
            QImage painted = strip.paint();
            // The red border is already set, yet the left edge shows plain background: without
            // tabs the border is left out too.
            QVERIFY(near(pixelAt(painted, 0, 15), background, 1));
            QVERIFY(!strip.state.drawingArea);
            // The button bounds hold an empty rectangle here, which is not the same as holding no
            // value.
            QCOMPARE(strip.state.boundsScrollLeft, std::optional<QRectF>(QRectF()));

            strip.add(100);
            painted = strip.paint();
            // Half a point in from each edge stays inside the 2 wide border at both scales.
            QVERIFY(near(pixelAt(painted, 0.5, 15), QColor(255, 0, 0), 1));
            QVERIFY(near(pixelAt(painted, 399.5, 15), QColor(255, 0, 0), 1));
            QVERIFY(near(pixelAt(painted, 300, 15), background, 1));

            // The veil lies over the tabs, the border over the veil.
            strip.enabled = false;
            painted = strip.paint();
            QVERIFY(near(pixelAt(painted, 0.5, 15), QColor(255, 0, 0), 1));
            QVERIFY(pixelAt(painted, 300, 15).value() < background.value() - 10);

            // A border of width 0 draws nothing (no hairline).
            strip.enabled = true;
            style.BorderWidth = 0;
            // QPen treats width 0 as a cosmetic line one pixel wide, so a zero border must skip
            // the drawing altogether. The right edge is probed because the tab ends at 100 and
            // cannot hide a line there.
            painted = strip.paint();
            QVERIFY(near(pixelAt(painted, 399.5, 15), background, 1));
        }
    }

    void closeBoxAndDropIndicator()
    {
        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            strip.height = 30;
            KorvantiTabBarRenderer &renderer = strip.renderer();

            // The two flags are hovered and selected, in that order.
            const QImage normal = renderer.DrawCloseButton(strip, false, false);
            QCOMPARE(normal.size(), QSize(16, 16) * scale);
            QCOMPARE(pixelAt(normal, 1, 8).alpha(), 0);
            // The cross runs through the middle.
            const QColor cross = pixelAt(normal, 7.75, 7.75);
            // The strokes are blended onto a transparent picture, so the pixel may be partly
            // transparent. Going through rgb() drops the alpha and compares the colour alone.
            QVERIFY(near(QColor(cross.rgb()), QColor(0x49, 0x50, 0x57), 2));
            // Hovered wins over selected: an opaque white box with a blue cross.
            const QImage hovered = renderer.DrawCloseButton(strip, true, true);
            QVERIFY(near(pixelAt(hovered, 1, 8), QColor(255, 255, 255), 1));
            QVERIFY(pixelAt(hovered, 7.75, 7.75).blue() > pixelAt(hovered, 7.75, 7.75).red() + 100);
            // A style colour for one look changes that look only.
            renderer.Style->ItemCloseButtonBackgroundColor = ColorGroup(QColor(0, 0, 255));
            QVERIFY(near(pixelAt(renderer.DrawCloseButton(strip, false, false), 1, 8), QColor(0, 0, 255), 1));
            QCOMPARE(pixelAt(renderer.DrawCloseButton(strip, false, true), 1, 8).alpha(), 0);

            // The indicator: a dot at the top over a line 2 wide from x 2.
            const QImage indicator = renderer.PaintDropIndicator(strip);
            QCOMPARE(indicator.size(), QSize(6, 30) * scale);
            const QColor cyan(0x0D, 0xCA, 0xF0);
            QVERIFY(near(pixelAt(indicator, 3, 3), cyan, 1));
            QVERIFY(near(pixelAt(indicator, 3, 29), cyan, 1));
            QCOMPARE(pixelAt(indicator, 0.5, 29).alpha(), 0);
            QCOMPARE(pixelAt(indicator, 5, 29).alpha(), 0);
            KorvantiColors::MacOS::setDarkModeOverride(true); // the same in both appearances
            QVERIFY(near(pixelAt(renderer.PaintDropIndicator(strip), 3, 29), cyan, 1));
            // init() does not run between the two scales of this loop, so the light appearance has
            // to be restored here.
            KorvantiColors::MacOS::setDarkModeOverride(false);
        }
    }

    void hitAreas()
    {
        PlainStrip strip;
        const TabItem a = strip.add(100, QStringLiteral("A"));
        const TabItem b = strip.add(100, QStringLiteral("B"));
        const TabItem c = strip.add(100, QStringLiteral("C"));
        const TabItem d = strip.add(100, QStringLiteral("D"));
        b->setHasCloseButton(true);
        strip.paint();
        // Composing the strip moves the close box into strip coordinates.
        QCOMPARE(*b->closeBounds, QRectF(90 + 66, 7, 16, 16));
        QVERIFY(!a->closeBounds);

        // Any height at a tab's x hits it; where tabs overlap the right one wins.
        QCOMPARE(TabLayout::itemFromPoint(strip.state, QPointF(95, 0), 30), b);
        QCOMPARE(TabLayout::itemFromPoint(strip.state, QPointF(85, 29), 30), a);
        // Four tabs of 100 with three overlaps of 10 end at 370, so x 380 hits none and gives a
        // null tab.
        QCOMPARE(TabLayout::itemFromPoint(strip.state, QPointF(380, 15), 30), TabItem());

        // Control points go through the drawing area and the scroll offset.
        strip.state.drawingArea = QRectF(20, 0, 360, 30);
        strip.state.mscrollOffset = -30;
        QVERIFY(TabLayout::hoverCloseButton(strip.state, *b, QPointF(150, 10)));
        QVERIFY(!TabLayout::hoverCloseButton(strip.state, *b, QPointF(140, 10)));
        QCOMPARE(TabLayout::itemFromPoint(strip.state, QPointF(105, 15), 30), b);

        // Where a dragged tab lands: before the tab under the left half of
        // which the pointer is, else before the next one (null: at the end).
        strip.state.drawingArea = QRectF(0, 0, 400, 30);
        strip.state.mscrollOffset = 0;
        // The tabs' middles are at 50, 140, 230 and 320. So 40 lands before a, 60 before b, 240 is
        // past the middle of c and lands before d, and 330 is past the middle of d and lands at
        // the end.
        const QList<std::pair<double, TabItem>> drops = {
            {-5, a}, {40, a}, {60, b}, {95, b}, {240, d}, {310, d}, {330, nullptr}, {500, nullptr}};
        for (const auto &[x, target] : drops)
            QVERIFY2(TabLayout::itemFromDragPoint(strip.state, QPointF(x, 15), 30) == target, qPrintable(QString::number(x)));
        Q_UNUSED(c);
    }

    void dragLook()
    {
        PlainStrip strip;
        const TabItem a = strip.add(100);
        strip.add(100);
        const TabItem c = strip.add(100);
        const TabItem d = strip.add(100);
        strip.paint();
        strip.state.mhoverItem = a; // the dragged tab
        strip.state.dragStart = QPointF(50, 15);
        strip.state.dragPosition = 150;
        strip.state.dragOverItem = c;
        QList<std::pair<TabItem, TabItem>> asked;
        bool forbid = false;
        // Records each question and answers with the current value of forbid, which is captured by
        // reference and can be changed between paints.
        const auto disallow = [&](const TabItem &item, const TabItem &target) {
            asked.append({item, target});
            return forbid;
        };
        const QColor cyan(0x0D, 0xCA, 0xF0);

        // Over C the indicator is centred on the overlap left of C: 180 - 3 + 5.
        QImage painted = strip.paint(disallow);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first() == std::make_pair(a, c));
        QVERIFY(near(pixelAt(painted, 185, 20), cyan, 1));
        // The ghost of the dragged (hovered, so blue) tab lies over B and C.
        QVERIFY(pixelAt(painted, 200, 27).blue() > pixelAt(painted, 200, 27).red() + 60);
        strip.paint(disallow);
        // The answer is kept while the drop target stays the same. Changing forbid therefore has
        // no effect until dragOverItem changes too.
        QCOMPARE(asked.size(), 1); // asked once per drop target

        // Beyond the last tab: at its right edge plus 5, moved by the scroll offset.
        strip.state.dragOverItem = nullptr;
        painted = strip.paint(disallow);
        QVERIFY(asked.last() == std::make_pair(a, TabItem()));
        // The last tab ends at 370, so the 6 wide indicator starts at 375 and its middle is at
        // 378.
        QVERIFY(near(pixelAt(painted, 378, 20), cyan, 1));

        // A forbidden drop shows no indicator.
        forbid = true;
        // The target moves to d so that the question is asked again and the refusal is seen. Over
        // d the indicator's middle would be at 270 - 3 + 5 + 3 = 275.
        strip.state.dragOverItem = d;
        painted = strip.paint(disallow);
        QVERIFY(!near(pixelAt(painted, 275, 20), cyan, 30));
        forbid = false;
        strip.state.dragOverItem = c;
        QVERIFY(near(pixelAt(strip.paint(disallow), 185, 20), cyan, 1));
    }

    void overflowLayouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("widths"); // of the tabs; each overlaps the one before by 10
        QTest::addColumn<int>("offset");
        QTest::addColumn<std::optional<QRectF>>("area");
        QTest::addColumn<std::optional<QRectF>>("left");
        QTest::addColumn<std::optional<QRectF>>("right");

        // A missing value and an empty rectangle mean different things here: shadows leave the
        // button bounds unset, while button layouts set an empty one for a button that is not
        // shown.
        const std::optional<QRectF> none, empty = QRectF();
        const QRectF whole(0, 0, 400, 30);
        // 143 + 143 + 134 less two overlaps of 10 is 400, the largest total that needs no
        // scrolling. Below, 5 * 128 less four overlaps is 600.
        const QList<int> fits = {143, 143, 134};              // 400: exactly the control's width
        const QList<int> wide = {128, 128, 128, 128, 128};    // 600
        QTest::newRow("shadow, fits") << 0 << fits << 0 << std::optional(whole) << none << none;
        QTest::newRow("buttons, fits") << 1 << fits << 0 << std::optional(whole) << empty << empty;
        QTest::newRow("shadow") << 0 << wide << -30 << std::optional(whole) << none << none;
        // The hidden left button keeps its place as a rectangle of size zero at x 380. In "split,
        // right only" it is a default rectangle instead, and the comparison tells the two apart.
        QTest::newRow("right, at start") << 1 << wide << 0 << std::optional(QRectF(0, 0, 380, 30))
                                         << std::optional(QRectF(380, 0, 0, 0)) << std::optional(QRectF(380, 0, 20, 30));
        QTest::newRow("right, both") << 1 << wide << -30 << std::optional(QRectF(0, 0, 360, 30))
                                     << std::optional(QRectF(360, 0, 20, 30)) << std::optional(QRectF(380, 0, 20, 30));
        // At -200 the tabs' right edge, 600, falls exactly on the control's edge at 400, so no
        // right button appears, even though the left button narrows the drawing area to 380.
        QTest::newRow("left, at end") << 2 << wide << -200 << std::optional(QRectF(20, 0, 380, 30))
                                      << std::optional(QRectF(0, 0, 20, 30)) << std::optional(QRectF(20, 0, 0, 0));
        QTest::newRow("split, both") << 3 << wide << -30 << std::optional(QRectF(20, 0, 360, 30))
                                     << std::optional(QRectF(0, 0, 20, 30)) << std::optional(QRectF(380, 0, 20, 30));
        QTest::newRow("split, right only") << 3 << wide << 0 << std::optional(QRectF(0, 0, 380, 30)) << empty
                                           << std::optional(QRectF(380, 0, 20, 30));
        QTest::newRow("unknown type") << 7 << wide << 0 << none << empty << empty;
    }

    void overflowLayouts()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, widths);
        QFETCH(int, offset);
        QFETCH(std::optional<QRectF>, area);
        QFETCH(std::optional<QRectF>, left);
        QFETCH(std::optional<QRectF>, right);

        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            for (const int width : widths)
                strip.add(width);
            strip.state.mOverflowType = Types(type);
            strip.state.mscrollOffset = offset;
            // Marks both buttons as pressed so that they are painted blue and stand out from the
            // tabs around them.
            strip.state.downOverflowLeft = strip.state.downOverflowRight = true;
            const QImage painted = strip.paint();

            QCOMPARE(strip.state.drawingArea, area);
            QCOMPARE(strip.state.boundsScrollLeft, left);
            QCOMPARE(strip.state.boundsScrollRight, right);
            // Pressed buttons show blue where they were placed.
            for (const auto &button : {left, right}) {
                // Buttons of size zero are not drawn, so there is no pixel to probe. The point 5
                // in and 3 down is clear of the outline.
                if (button && !button->isEmpty())
                    QVERIFY(near(pixelAt(painted, button->left() + 5, 3), blue(), 3));
            }
            // A shadow darkens the edge of the tab it lies over.
            if (type == 0 && offset < 0)
                QVERIFY(pixelAt(painted, 0.5, 27).value() < pixelAt(painted, 25, 27).value() - 20);
        }
    }

    void overflowButtonLooks()
    {
        for (const qreal scale : Scales) {
            PlainStrip strip;
            strip.scale = scale;
            // The left and right painters draw a button or a shadow depending on this type, so it
            // has to be set before they are called.
            strip.state.mOverflowType = Types::ButtonsSplit;
            KorvantiTabBarRenderer &renderer = strip.renderer();
            const QColor light = KorvantiTabBarRenderer::lightSurface();

            const QImage normal = renderer.PaintOverflowLeft(strip, false, false);
            QCOMPARE(normal.size(), QSize(20, 30) * scale);
            QVERIFY(near(pixelAt(normal, 5, 3), light, 1));
            // The outline is as wide as the scale factor, inside the button.
            QVERIFY(near(pixelAt(normal, scale - 0.5, 15), KorvantiColors::Darken(light, 10), 2));
            // The flags are hovered and pressed, in that order: with both set the plain blue of
            // the pressed look wins, with hovered alone the lightened blue shows.
            QVERIFY(near(pixelAt(renderer.PaintOverflowRight(strip, true, true), 5, 3), blue(), 1));
            QVERIFY(near(pixelAt(renderer.PaintOverflowRight(strip, true, false), 5, 3), QColor(13, 111, 255), 1));

            // A style fill keeps the built-in outline; a zero outline draws none.
            renderer.Style->OverflowBackgroundColor = ColorGroup(QColor(40, 0, 0));
            QVERIFY(near(pixelAt(renderer.PaintOverflowLeft(strip, false, false), scale - 0.5, 15),
                         KorvantiColors::Darken(light, 10), 2));
            renderer.Style->OverflowBorderWidth = 0;
            QVERIFY(near(pixelAt(renderer.PaintOverflowLeft(strip, false, false), 0.5, 15), QColor(40, 0, 0), 1));

            // Shadows darken toward the outer edge, more so in the dark appearance.
            strip.state.mOverflowType = Types::Shadow;
            const QImage shadowLeft = renderer.PaintOverflowLeft(strip, false, false);
            const QImage shadowRight = renderer.PaintOverflowRight(strip, false, false);
            // The pictures are 20 wide, so 0.5 and 19.5 are their outermost columns. The left
            // shadow is strongest at its left side and the right one mirrors it.
            QVERIFY(pixelAt(shadowLeft, 0.5, 15).alpha() > pixelAt(shadowLeft, 19.5, 15).alpha() + 40);
            QVERIFY(pixelAt(shadowRight, 19.5, 15).alpha() > pixelAt(shadowRight, 0.5, 15).alpha() + 40);
            KorvantiColors::MacOS::setDarkModeOverride(true);
            // Compared with the light picture taken above, which keeps its pixels after the
            // appearance changes.
            QVERIFY(pixelAt(renderer.PaintOverflowLeft(strip, false, false), 0.5, 15).alpha()
                    > pixelAt(shadowLeft, 0.5, 15).alpha() + 50);
            KorvantiColors::MacOS::setDarkModeOverride(false);

            strip.state.mOverflowType = Types(9);
            QVERIFY(renderer.PaintOverflowLeft(strip, false, false).isNull());
        }
    }

    void scrollOffsets()
    {
        // No painting here: the functions read the drawing area, total width and offset, which the
        // test sets directly.
        TabStripState state;
        QCOMPARE(TabLayout::clampedScrollOffset(state, -30), std::optional<int>()); // nothing laid out yet
        state.drawingArea = QRectF(0, 0, 400, 30);
        state.totalWidth = 1000;
        // With 1000 of tabs in an area of 400 the offset may run from -600 to 0. The last pair
        // shows that fractions are cut toward zero: -30.7 gives -30, not -31.
        const QList<std::pair<double, int>> clamps = {{-30, -30}, {20, 0}, {-700, -600}, {-30.7, -30}};
        for (const auto &[value, expected] : clamps)
            QCOMPARE(TabLayout::clampedScrollOffset(state, value), std::optional<int>(expected));
        state.totalWidth = 300; // all tabs fit
        // Here 400 - 300 would allow an offset of 100, but tabs that all fit stay at 0.
        QCOMPARE(TabLayout::clampedScrollOffset(state, -30), std::optional<int>(0));

        // Into view: the right edge is tested first.
        state.totalWidth = 1000;
        // The tab ends at 520, which is 120 past the area's right edge, so the target is 400 - 520
        // = -120.
        QCOMPARE(TabLayout::scrollTarget(state, QRectF(380, 0, 140, 30)), std::optional<double>(-120));
        // A tab wider than the area cannot be shown whole. Its right edge decides, 400 - 500 =
        // -100, and its left part stays out of view.
        QCOMPARE(TabLayout::scrollTarget(state, QRectF(0, 0, 500, 30)), std::optional<double>(-100));
        QCOMPARE(TabLayout::scrollTarget(state, QRectF(100, 0, 100, 30)), std::optional<double>());
        state.mscrollOffset = -150;
        // At offset -150 the tab's left edge sits at 100 - 150 = -50, outside the area, and -100
        // brings it to 0.
        QCOMPARE(TabLayout::scrollTarget(state, QRectF(100, 0, 100, 30)), std::optional<double>(-100));
    }
};

// Because the Q_OBJECT class is defined in a .cpp, its moc output has to be included after the
// class, as the last line does; without it the class's meta-object code would be missing at link
// time.
MARVOLIN_TEST_MAIN(TestTabBarRenderer)
#include "tst_tabbarrenderer.moc"
