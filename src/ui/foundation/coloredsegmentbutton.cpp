/*
 * Draws a row of equally wide segments as one bar with rounded ends, and reports a click or key
 * press as Pressed with the segment's index and item. Painting records each item's bounds, and hit
 * testing reads them, so a segment can be hit only once it has bounds. An item points back to its
 * bar and asks it to repaint when the item changes. Mouse and keyboard share one index for the
 * focused segment.
 */
#include "ui/foundation/coloredsegmentbutton.h"

#include "platform/runtimeexception.h"
#include "platform/settingsprovider.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal CornerRadius = 15.0 / 2;

} // namespace

ColoredSegmentButtonItem::ColoredSegmentButtonItem(const QString &text, const QString &helpText)
    : HelpText(helpText)
    , m_text(text)
{
}

void ColoredSegmentButtonItem::setText(const QString &text)
{
    m_text = text;
    updateParent();
}

void ColoredSegmentButtonItem::setIcon(const QImage &icon)
{
    m_icon = icon;
    updateParent();
}

void ColoredSegmentButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateParent();
}

void ColoredSegmentButtonItem::setState(bool state)
{
    m_state = state;
    updateParent();
}

void ColoredSegmentButtonItem::updateParent()
{
    // An item that has not been added to a bar has no parent and just keeps the new value.
    if (parent)
        parent->update();
}

ColoredSegmentButton::ColoredSegmentButton(QWidget *parent)
    : KorvantiUIControl(parent)
{
    // Moves show the segments' help texts.
    setMouseTracking(true);
}

void ColoredSegmentButton::Add(const Item &item)
{
    // Refused here because painting and hit testing dereference the items without checking them.
    if (!item)
        throw RuntimeException(QStringLiteral("Nil object: no segment to add"));
    item->parent = this;
    items.append(item);
    update();
}

ColoredSegmentButton::Item ColoredSegmentButton::SegmentAt(int index) const
{
    if (index < 0 || index > LastIndex())
        throw RuntimeException(QStringLiteral("Out of bounds: there is no segment %1").arg(index));
    return items.at(index);
}

ColoredSegmentButton::Item ColoredSegmentButton::itemFromPoint(QPointF pt) const
{
    // QRectF::contains counts the edges as inside and the first match wins, so a point exactly on
    // a shared edge belongs to the left segment: x = 100 in a bar of three, 300 wide, gives index
    // 0.
    for (const Item &item : items) {
        if (item->bounds && item->bounds->contains(pt))
            return item;
    }
    return nullptr;
}

QRectF ColoredSegmentButton::segmentBounds(int index, int count, QSizeF size)
{
    // The count must not be zero; Paint meets this because its loop does not run for an empty bar.
    // Widths may be fractional: 200 points over three segments give about 66.67 each.
    const qreal width = size.width() / count;
    return QRectF(index * width, 0, width, size.height());
}

QColor ColoredSegmentButton::segmentFill(const std::optional<ColorGroup> &background, bool state, bool mouseDown)
{
    using namespace KorvantiColors;
    QColor colour = SetAlphaChannel(fromValue(NearWhite), 230);
    if (background)
        colour = background->current();
    const QColor unmarked = colour;
    // Marks a fill by making it more opaque. If the fill is already at least as opaque as the mark
    // would be, that would not strengthen it, so it is lightened instead.
    const auto stronger = [&unmarked](int transparency, qreal lighten) {
        const QColor marked = SetAlphaChannel(unmarked, transparency);
        return marked.alpha() > unmarked.alpha() ? marked : Lighten(unmarked, lighten);
    };
    if (state)
        colour = stronger(175, 15);
    // Starts again from the unmarked colour, so the pressed look replaces the toggle look instead
    // of adding to it.
    if (mouseDown)
        colour = stronger(210, 8);
    return colour;
}

void ColoredSegmentButton::Paint(QPainter &g)
{
    const int count = int(items.size());
    for (int i = 0; i < count; ++i)
        paintSegment(g, i, count);
}

void ColoredSegmentButton::paintSegment(QPainter &g, int index, int count)
{
    const Item &item = items.at(index);
    const QRectF area = segmentBounds(index, count, QSizeF(width(), height()));
    QImage picture = BitmapForCaching(area.width(), area.height(), this);
    // The segment is drawn in whole points, 66 for a width of 66.67, while the recorded bounds
    // keep the fraction.
    const qreal w = int(area.width());
    const qreal h = int(area.height());
    {
        // The inner block ends this painter before the picture is drawn onto the bar.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Only the bar's outer corners look round. An end segment's shape runs 15 points past its
        // inner edge, twice the corner radius, so the picture cuts those rounded corners off. With
        // w = 100, the first spans 0 to 115 and the last -15 to 100.
        QPainterPath shape;
        if (count == 1)
            shape.addRoundedRect(QRectF(0, 0, w, h), CornerRadius, CornerRadius);
        else if (index == 0)
            shape.addRoundedRect(QRectF(0, 0, w + 15, h), CornerRadius, CornerRadius);
        else if (index == count - 1)
            shape.addRoundedRect(QRectF(-15, 0, w + 15, h), CornerRadius, CornerRadius);
        else
            shape.addRect(QRectF(0, 0, w + 15, h));

        // Painted under the fill, so the accent shows only as far as the fill is translucent.
        if (m_hasFocus && index == m_focusedItem)
            p.fillPath(shape, KorvantiColors::MacOS::Accent());
        p.fillPath(shape, segmentFill(m_backgroundColor, item->State(), item->isMouseDown));

        const QImage icon = item->Icon();
        if (!icon.isNull()) {
            const QSizeF iconSize = QSizeF(icon.size()) / icon.devicePixelRatio();
            p.drawImage(QPointF((w - iconSize.width()) / 2, (h - iconSize.height()) / 2), icon);
        }
        if (!item->Text().isEmpty()) {
            QColor colour = KorvantiColors::fromValue(KorvantiColors::NearWhite);
            if (!item->Enabled() || !isEnabled())
                colour = KorvantiColors::Darken(colour, 50);
            p.setPen(colour);
            p.setFont(font());
            const QFontMetricsF metrics(font());
            const qreal tw = metrics.horizontalAdvance(item->Text());
            const qreal th = metrics.height();
            // With w = 100, h = 24 and text 40 wide, 14 high and with an ascent of 11, the text
            // starts at x = 30 on a baseline of 5 + 11 = 16.
            p.drawText(QPointF((w - tw) / 2, (h - th) / 2 + metrics.ascent()), item->Text());
        }
    }
    // Kept in the bar's coordinates, not the picture's, because itemFromPoint compares them with
    // pointer positions.
    item->bounds = area;
    g.drawImage(QPointF(area.left(), 0), picture);
}

bool ColoredSegmentButton::PointerDown(QPointF pos)
{
    setFocus(Qt::MouseFocusReason);
    if (const Item item = itemFromPoint(pos); item && item->Enabled()) {
        m_focusedItem = int(items.indexOf(item));
        item->isMouseDown = true;
        update();
    }
    return false;
}

bool ColoredSegmentButton::PointerUp(QPointF)
{
    // Clears every segment, since the pointer may be released over another one than it pressed.
    for (const Item &item : items)
        item->isMouseDown = false;
    update();
    return false;
}

void ColoredSegmentButton::PointerPress(QPointF pos)
{
    if (const Item item = itemFromPoint(pos); item && item->Enabled())
        Q_EMIT Pressed(int(items.indexOf(item)), item);
}

void ColoredSegmentButton::keyPressEvent(QKeyEvent *event)
{
    const int code = KeyCode(event);
    switch (code) {
    // Codes 28 and 29 step towards the first and last segment and stop there without wrapping
    // round.
    case 28:
        m_focusedItem = qMax(0, m_focusedItem - 1);
        update();
        event->accept();
        return;
    case 29:
        m_focusedItem = qMin(LastIndex(), m_focusedItem + 1);
        update();
        event->accept();
        return;
    case 13:
    case 32:
        // Both ends are checked because taking the focus sets the index to 0 even when the bar has
        // no segments.
        if (m_focusedItem >= 0 && m_focusedItem <= LastIndex()) {
            event->accept();
            Q_EMIT Pressed(m_focusedItem, items.at(m_focusedItem));
        } else {
            event->ignore();
        }
        return;
    default:
        LogUnhandledKey(code);
        event->ignore();
    }
}

void ColoredSegmentButton::focusInEvent(QFocusEvent *event)
{
    KorvantiUIControl::focusInEvent(event);
    m_hasFocus = true;
    // -1 means that no segment has been chosen yet; otherwise the focus returns to the segment
    // that had it last.
    if (m_focusedItem == -1)
        m_focusedItem = 0;
    update();
}

void ColoredSegmentButton::focusOutEvent(QFocusEvent *event)
{
    KorvantiUIControl::focusOutEvent(event);
    m_hasFocus = false;
    update();
}

void ColoredSegmentButton::mouseMoveEvent(QMouseEvent *event)
{
    KorvantiUIControl::mouseMoveEvent(event);
    const Item item = itemFromPoint(event->position());
    // The setting is looked up on each move over a segment with help text, so a change applies
    // from the next move. Elsewhere the empty string removes the previous segment's tooltip.
    const bool show = item && !item->HelpText.isEmpty()
                      && SettingsProvider::instance()->LookupBoolean(QStringLiteral("tooltips"), true);
    setToolTip(show ? item->HelpText : QString());
    event->accept();
}

void ColoredSegmentButton::leaveEvent(QEvent *event)
{
    KorvantiUIControl::leaveEvent(event);
    setToolTip(QString());
}

void ColoredSegmentButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        update();
    KorvantiUIControl::changeEvent(event);
}
