#pragma once

#include "ui/foundation/korvantiuicontrol.h"
#include "ui/tabbar/korvantitabbaritem.h"
#include "ui/tabbar/tabstrip.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class KorvantiTabBarRenderer;
class KorvantiTabBarStyle;

// The suite's owner-drawn tab strip: a row of tabs of which at most one is
// selected, with close boxes, dragging of tabs to a new place, and scrolling of
// a row wider than the control (the wheel, the overflow buttons, and bringing
// the selected tab into view). Every paint lays the tabs out afresh through the
// renderer (TabStripPainter); the pointer handling hit-tests what the last
// paint laid out (TabLayout). Pointer input counts only while the control is
// enabled and its window active; the wheel and the arrow keys work regardless.
//
// The list operations, itemFromPoint and ScrollTo are virtual, and the bar's
// own code calls them through their slots: start-up adds through Add, AddAt
// appends through Add, RemoveAll removes through RemoveAt, closing a tab goes
// through Remove, and selecting scrolls through ScrollTo.
class KorvantiTabBar : public KorvantiUIControl, public TabStrip
{
    Q_OBJECT

public:
    using Item = TabItem;

    explicit KorvantiTabBar(QWidget *parent = nullptr);
    ~KorvantiTabBar() override;

    // Appends the tab (again, when it is in the bar already) and becomes its
    // owner; a null tab adds nothing. Repaints in either case.
    virtual void Add(const Item &item);
    // Inserts the tab at the index (below 0 counts as 0); beyond the last tab
    // it is Add. A null tab is not inserted.
    virtual void AddAt(int index, const Item &item);
    // The position of the first occurrence of that very tab; -1 when absent.
    virtual int IndexOf(const Item &item) const;
    // The tab at the index; null outside 0 to LastIndex().
    virtual Item ItemAt(int index) const;
    // The tab at a control point as the last paint laid the tabs out; null
    // for none.
    virtual Item itemFromPoint(QPointF pos) const;
    // The last index; -1 without tabs.
    virtual int LastIndex() const;
    // Takes the first occurrence of the tab out and lets it go. A removed hover
    // tab is forgotten without ItemMouseExit; a removed selected tab empties
    // the selection with SelectionChanged. No other tab is selected.
    virtual void Remove(const Item &item);
    // As Remove, but a removed selected tab empties the selection silently.
    // Nothing happens for an index outside 0 to LastIndex().
    virtual void RemoveAt(int index);
    // Removes every tab through RemoveAt, last first.
    virtual void RemoveAll();
    // Shifts the strip so that the tab shows whole (its right edge first);
    // a tab not laid out yet is scrolled to after the next paint.
    virtual void ScrollTo(const Item &tab);

    // The bar iterates over its own tabs with one shared cursor: Iterator()
    // gives the bar, MoveNext() advances (false past the end, which resets the
    // cursor), Value() is the tab at the cursor (null outside the tabs).
    KorvantiTabBar *Iterator() { return this; }
    bool MoveNext();
    Item Value() const;

    // Tabs can be dragged to a new place only while this is true (default false).
    bool AllowDragReordering() const { return mAllowDragReordering; }
    void setAllowDragReordering(bool allow) { mAllowDragReordering = allow; }
    // The arrow keys move the selection while true.
    bool AllowKeyboardNavigation = true;
    // The wheel scrolls the strip while true.
    bool AllowMouseWheelScrolling = true;
    // A press takes the keyboard focus (and with it the arrow keys) while true.
    bool AllowFocus() const { return focusPolicy() != Qt::NoFocus; }
    void setAllowFocus(bool allow) { setFocusPolicy(allow ? Qt::StrongFocus : Qt::NoFocus); }
    // Tab texts, one per line, made into tabs when the bar opens.
    QString InitialValue;

    // The tab under the pointer (during a reorder drag, the dragged tab).
    // Setting it repaints and raises nothing.
    Item HoverItem() const override { return m_state.mhoverItem; }
    void setHoverItem(const Item &item);

    OverflowTypes OverflowType() const override { return m_state.mOverflowType; }
    void setOverflowType(OverflowTypes type);

    // Draws the bar; made when the bar opens if none was set. Holds the style.
    std::shared_ptr<KorvantiTabBarRenderer> Renderer() const { return m_state.Renderer; }
    void setRenderer(std::shared_ptr<KorvantiTabBarRenderer> renderer) { m_state.Renderer = std::move(renderer); }

    // The position of the selected tab; -1 when none is selected or it is not
    // in the bar. Setting an index outside the tabs empties the selection; the
    // first index ever set is applied when the bar opens with no selection.
    int SelectedIndex() const { return IndexOf(m_state.mSelectedItem); }
    void setSelectedIndex(int index);

    // Makes the tab the selected one (null: none), scrolls it into view and
    // raises SelectionChanged when the selection changed. Asks no one.
    Item SelectedItem() const override { return m_state.mSelectedItem; }
    void setSelectedItem(const Item &item);

    // The renderer's style; setting it without a renderer drops it.
    std::shared_ptr<KorvantiTabBarStyle> Style() const override;
    void setStyle(std::shared_ptr<KorvantiTabBarStyle> style);

    // A repaint: at the next opportunity, or at once.
    void Refresh(bool immediately);

    // Questions to the host; each counts as false when unset.
    // True keeps the selection when the user moves it (arrow keys, or a click
    // on another tab while one is selected).
    std::function<bool(const Item &item)> CancelSelectionChange;
    // True forbids dropping a dragged tab before `target` (null: at the end).
    std::function<bool(const Item &item, const Item &target)> DisallowReorder;
    // True keeps a tab whose close box was clicked.
    std::function<bool(const Item &item)> ItemCancelClose;

    // What the bar keeps between events, the last paint's layout included.
    const TabStripState &stripState() const { return m_state; }

    // TabStrip: what the renderer reads of the bar.
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    qreal ScaleFactor() const override { return devicePixelRatioF(); }
    QFont BaseFont() const override { return font(); }
    bool Enabled() const override { return isEnabled(); }
    QImage BitmapForCaching(qreal width, qreal height) const override;

Q_SIGNALS:
    // After the selected tab changed to another one (or to none).
    void SelectionChanged();
    void ItemMouseEnter(const KorvantiTabBar::Item &item);
    // The pointer left the tab, or left the bar while over it.
    void ItemMouseExit(const KorvantiTabBar::Item &item);
    // A drag moved the tab to `newIndex`.
    void ItemReordered(const KorvantiTabBar::Item &item, int newIndex);
    void MouseEnter();
    void MouseExit();

protected:
    // Start-up: the renderer, the InitialValue tabs, opened(), then the first
    // index set on SelectedIndex when nothing is selected.
    void Opening() override;
    void Paint(QPainter &g) override;
    bool PointerDown(QPointF pos) override;
    bool PointerDrag(QPointF pos) override;
    bool PointerUp(QPointF pos) override;
    void Resized() override;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Whether the host lets the selection move to the tab.
    bool verifyChange(const Item &item) const;
    // Re-clamps the scroll offset to the current layout and repaints at once.
    void delayedRefresh();
    int scrollOffset() const { return m_state.mscrollOffset; }
    // Truncated and clamped to the last layout; dropped before the first.
    void setScrollOffset(double value);
    void updateMouseState(QPointF pos);
    void resetDrag();
    void takeOut(qsizetype index);

    TabStripState m_state;
    bool mAllowDragReordering = false;
    int initialSelectedIndex = -1;
    int iterationIndex = -1;
    bool isActivated = false;
    int m_wheelRemainder = 0; // of a wheel turned by less than a notch
};
