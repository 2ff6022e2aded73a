#pragma once

#include "ui/foundation/coloredsegmentbuttonitem.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvantiuicontrol.h"

#include <QList>

#include <memory>
#include <optional>

// A row of equal-width segments in the styled button's translucent look. A
// click on an enabled segment, or Return or Space while the control has the
// focus, raises Pressed(index, item); the arrow keys move the focus marker. The
// control never changes a segment's State: the host decides what a press
// selects. A segment's HelpText shows as its tooltip while the setting
// "tooltips" is on (the default).
class ColoredSegmentButton : public KorvantiUIControl
{
    Q_OBJECT

public:
    using Item = std::shared_ptr<ColoredSegmentButtonItem>;

    explicit ColoredSegmentButton(QWidget *parent = nullptr);

    // The segments, left to right.
    QList<Item> items;

    // Appends a segment, makes this control its owner and repaints. A null
    // item throws RuntimeException and changes nothing.
    void Add(const Item &item);

    // The index of the last segment; -1 without segments.
    int LastIndex() const { return int(items.size()) - 1; }

    // The segment at `index`; throws RuntimeException outside 0..LastIndex().
    Item SegmentAt(int index) const;

    // The first segment whose painted bounds contain `pt`; null before the
    // first paint.
    Item itemFromPoint(QPointF pt) const;

    std::optional<ColorGroup> BackgroundColor() const { return m_backgroundColor; }
    // Stored only: shows at the next repaint.
    void setBackgroundColor(std::optional<ColorGroup> colour) { m_backgroundColor = std::move(colour); }

    // The segment with the focus marker; -1 until the control first has focus.
    int focusedItem() const { return m_focusedItem; }

    // Where segment `index` of `count` lies in a control of `size`: equal
    // widths, fractions kept.
    static QRectF segmentBounds(int index, int count, QSizeF size);

    // The fill of a segment: near-white at transparency 230, or the
    // background colour; transparency 175 for State, 210 while pressed. Those
    // looks only ever make a fill more opaque: a fill already that opaque (an
    // opaque tint) is lightened instead, so a chosen segment never looks
    // weaker than the others.
    static QColor segmentFill(const std::optional<ColorGroup> &background, bool state, bool mouseDown);

Q_SIGNALS:
    void Pressed(int index, const ColoredSegmentButton::Item &item);

protected:
    void Paint(QPainter &g) override;
    bool PointerDown(QPointF pos) override;
    bool PointerUp(QPointF pos) override;
    void PointerPress(QPointF pos) override;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintSegment(QPainter &g, int index, int count);

    std::optional<ColorGroup> m_backgroundColor;
    int m_focusedItem = -1;
    bool m_hasFocus = false;
};
