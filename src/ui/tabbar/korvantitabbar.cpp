/*
 * Turns pointer, wheel and key input into changes of one strip state, then asks for a repaint that
 * lays the tabs out from it. Painting supplies the bounds that hit-testing, scrolling and dragging
 * read afterwards, so a scroll to a tab without bounds is kept until a paint has completed. Moves
 * settle which tab is hovered, and a drag or release then acts on that tab. The selection changes
 * through setSelectedItem, except in RemoveAt, which clears it without a signal.
 */
#include "ui/tabbar/korvantitabbar.h"

#include "platform/deferredcall.h"
#include "platform/lineendings.h"
#include "ui/tabbar/korvantitabbarrenderer.h"
#include "ui/tabbar/korvantitabbarstyle.h"
#include "ui/tabbar/tablayout.h"
#include "ui/tabbar/tabstrippainter.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Key codes of the arrow keys: left, right, up, down.
bool isArrow(int code)
{
    return code >= 28 && code <= 31;
}

} // namespace

KorvantiTabBar::KorvantiTabBar(QWidget *parent)
    : KorvantiUIControl(parent)
{
    // Moves without a button down keep the hover and the tooltips.
    setMouseTracking(true);
}

KorvantiTabBar::~KorvantiTabBar() = default;

// --- Tabs -------------------------------------------------------------------

void KorvantiTabBar::Add(const Item &item)
{
    if (item) {
        // The back pointer lets the tab's own setters repaint this bar; takeOut clears it again.
        item->mParent = this;
        m_state.items.append(item);
    }
    Refresh(false);
}

void KorvantiTabBar::AddAt(int index, const Item &item)
{
    index = qMax(0, index);
    // The position just past the end counts as appending: with three tabs, index 3 goes to Add, as
    // does index 0 in an empty bar.
    if (index > LastIndex()) {
        Add(item);
        return;
    }
    if (item) {
        item->mParent = this;
        m_state.items.insert(index, item);
    }
    Refresh(false);
}

int KorvantiTabBar::IndexOf(const Item &item) const
{
    return item ? int(m_state.items.indexOf(item)) : -1;
}

KorvantiTabBar::Item KorvantiTabBar::ItemAt(int index) const
{
    return index >= 0 && index <= LastIndex() ? m_state.items.at(index) : nullptr;
}

KorvantiTabBar::Item KorvantiTabBar::itemFromPoint(QPointF pos) const
{
    return TabLayout::itemFromPoint(m_state, pos, height());
}

int KorvantiTabBar::LastIndex() const
{
    return int(m_state.items.size()) - 1;
}

// Shared by Remove and RemoveAt, which check the index first and deal with the selection
// themselves, because one signals the change and the other does not. The local copy keeps the tab
// alive while its back pointer is cleared.
void KorvantiTabBar::takeOut(qsizetype index)
{
    const Item item = m_state.items.takeAt(index);
    item->mParent = nullptr;
    if (item == m_state.mhoverItem)
        m_state.mhoverItem = nullptr;
}

void KorvantiTabBar::Remove(const Item &item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    takeOut(index);
    if (item == m_state.mSelectedItem)
        setSelectedItem(nullptr);
    Refresh(false);
}

void KorvantiTabBar::RemoveAt(int index)
{
    if (index < 0 || index > LastIndex())
        return;
    const Item item = m_state.items.at(index);
    takeOut(index);
    if (item == m_state.mSelectedItem)
        m_state.mSelectedItem = nullptr;
    Refresh(false);
}

void KorvantiTabBar::RemoveAll()
{
    // Going down from the end leaves the indexes still to be visited unchanged.
    for (int i = LastIndex(); i >= 0; --i)
        RemoveAt(i);
    m_state.mhoverItem = nullptr;
    setSelectedItem(nullptr);
}

bool KorvantiTabBar::MoveNext()
{
    // The cursor rests at -1, so the first call reaches tab 0. With two tabs the calls give 0,
    // then 1, then 2, which is past the end: the cursor returns to -1 and a new round can start. A
    // loop left early keeps its place.
    ++iterationIndex;
    if (iterationIndex > LastIndex()) {
        iterationIndex = -1;
        return false;
    }
    return true;
}

KorvantiTabBar::Item KorvantiTabBar::Value() const
{
    return ItemAt(iterationIndex);
}

// --- Properties -------------------------------------------------------------

void KorvantiTabBar::setHoverItem(const Item &item)
{
    m_state.mhoverItem = item;
    Refresh(false);
}

void KorvantiTabBar::setOverflowType(OverflowTypes type)
{
    m_state.mOverflowType = type;
    Refresh(false);
}

void KorvantiTabBar::setSelectedIndex(int index)
{
    // An index set before the tabs exist finds no tab and leaves the selection empty, but it is
    // remembered here for Opening. Later calls do not replace it unless it is still -1.
    if (initialSelectedIndex == -1)
        initialSelectedIndex = index;
    setSelectedItem(ItemAt(index));
}

void KorvantiTabBar::setSelectedItem(const Item &item)
{
    // Compared before the field is overwritten. The signal comes last, so its handlers already see
    // the new selection; choosing the same tab again still scrolls to it but raises nothing.
    const bool changed = item != m_state.mSelectedItem;
    m_state.mSelectedItem = item;
    if (item)
        ScrollTo(item);
    Refresh(false);
    if (changed)
        Q_EMIT SelectionChanged();
}

std::shared_ptr<KorvantiTabBarStyle> KorvantiTabBar::Style() const
{
    return m_state.Renderer ? m_state.Renderer->Style : nullptr;
}

void KorvantiTabBar::setStyle(std::shared_ptr<KorvantiTabBarStyle> style)
{
    if (m_state.Renderer)
        m_state.Renderer->Style = std::move(style);
    Refresh(false);
}

void KorvantiTabBar::Refresh(bool immediately)
{
    // repaint() paints before it returns, while update() queues a paint and lets several requests
    // merge into one.
    if (immediately)
        repaint();
    else
        update();
}

QImage KorvantiTabBar::BitmapForCaching(qreal width, qreal height) const
{
    return KorvantiUIControl::BitmapForCaching(width, height, this);
}

bool KorvantiTabBar::verifyChange(const Item &item) const
{
    return !(CancelSelectionChange && CancelSelectionChange(item));
}

// --- Start-up and painting --------------------------------------------------

void KorvantiTabBar::Opening()
{
    // A bar placed in a window that is already active hears of no activation.
    isActivated = isActiveWindow();
    if (!m_state.Renderer)
        m_state.Renderer = std::make_shared<KorvantiTabBarRenderer>();
    if (!InitialValue.isEmpty()) {
        // Empty lines between others are kept by the split and become tabs without text.
        for (const QString &line : LineEndings::withLineFeeds(InitialValue).split(QLatin1Char('\n')))
            Add(std::make_shared<KorvantiTabBarItem>(line.trimmed(), QIcon()));
    }
    Q_EMIT opened();
    // Runs after opened(), so that tabs added or a selection made by its handlers count. If no
    // index was ever set, this looks up -1 and the selection stays empty.
    if (SelectedIndex() == -1)
        setSelectedIndex(initialSelectedIndex);
}

void KorvantiTabBar::Paint(QPainter &g)
{
    const TabStripPainter::Outcome outcome = TabStripPainter::paint(
        g, QSizeF(width(), height()), *this, m_state,
        [this](const Item &item, const Item &target) { return DisallowReorder && DisallowReorder(item, target); });
    // After an incomplete paint a waiting scroll request stays stored for a later one.
    if (!outcome.complete)
        return;
    // A drawing area that moved sideways (buttons came or went) may leave the
    // offset out of its range: clamp it again once this paint is done.
    const auto &now = m_state.drawingArea;
    const auto &before = outcome.previousDrawingArea;
    if (now && before && now->center().x() != before->center().x())
        deferCall(this, 10, [this]() { delayedRefresh(); });
    else if (m_state.scrollToWhenBounded)
        ScrollTo(m_state.scrollToWhenBounded);
}

void KorvantiTabBar::delayedRefresh()
{
    // Setting the offset to its present value looks pointless, but it passes it through the clamp
    // against the newest layout. The immediate repaint then also gives a waiting scroll request
    // its next chance in Paint.
    setScrollOffset(scrollOffset());
    Refresh(true);
}

void KorvantiTabBar::Resized()
{
    Refresh(false);
}

// --- Scrolling --------------------------------------------------------------

void KorvantiTabBar::setScrollOffset(double value)
{
    // Callers may pass values beyond either end, since the clamp is applied here. Without a result
    // the old offset stays and nothing is repainted.
    if (const auto offset = TabLayout::clampedScrollOffset(m_state, value)) {
        m_state.mscrollOffset = *offset;
        Refresh(false);
    }
}

void KorvantiTabBar::ScrollTo(const Item &tab)
{
    const Item item = tab; // `tab` may be the field cleared below
    if (!item)
        return;
    // One request is held at a time, so a later one for another tab without bounds replaces it.
    if (!item->bounds) {
        m_state.scrollToWhenBounded = item;
        return;
    }
    m_state.scrollToWhenBounded = nullptr;
    if (const auto target = TabLayout::scrollTarget(m_state, *item->bounds))
        setScrollOffset(*target);
}

// --- Keys -------------------------------------------------------------------

void KorvantiTabBar::keyPressEvent(QKeyEvent *event)
{
    // The press merely claims the arrow keys, so that they do not travel on to the parent; the
    // selection moves at the release.
    event->setAccepted(AllowKeyboardNavigation && isArrow(KeyCode(event)));
}

void KorvantiTabBar::keyReleaseEvent(QKeyEvent *event)
{
    const int code = KeyCode(event);
    if (!AllowKeyboardNavigation || !isArrow(code)) {
        event->ignore();
        return;
    }
    // Up acts as left and down as right, without wrapping round. With nothing selected the index
    // is -1, so right or down gives 0, the first tab, while left or up gives -2 and is ignored.
    const int index = SelectedIndex() + (code == 28 || code == 30 ? -1 : 1);
    if (index < 0 || index > LastIndex())
        return;
    const Item item = m_state.items.at(index);
    if (verifyChange(item))
        setSelectedItem(item);
    // Also reached when the host refused the change, which brings the tab that stays selected back
    // into view.
    if (m_state.mSelectedItem)
        ScrollTo(m_state.mSelectedItem);
}

// --- Pointer ----------------------------------------------------------------

bool KorvantiTabBar::event(QEvent *event)
{
    // The window passes these on to its visible children.
    if (event->type() == QEvent::WindowActivate)
        isActivated = true;
    else if (event->type() == QEvent::WindowDeactivate)
        isActivated = false;
    return KorvantiUIControl::event(event);
}

void KorvantiTabBar::enterEvent(QEnterEvent *event)
{
    Q_EMIT MouseEnter();
    KorvantiUIControl::enterEvent(event);
}

void KorvantiTabBar::leaveEvent(QEvent *event)
{
    // Signalled before the hover is cleared, because setHoverItem itself raises nothing.
    if (m_state.mhoverItem)
        Q_EMIT ItemMouseExit(m_state.mhoverItem);
    setHoverItem(nullptr);
    m_state.hoverOverflowLeft = false;
    m_state.hoverOverflowRight = false;
    resetDrag();
    Q_EMIT MouseExit();
    KorvantiUIControl::leaveEvent(event);
}

void KorvantiTabBar::mouseMoveEvent(QMouseEvent *event)
{
    // Without a button down this is a move; with one, a drag step for the base.
    if (event->buttons() == Qt::NoButton) {
        if (isEnabled() && isActivated)
            updateMouseState(event->position());
        return;
    }
    KorvantiUIControl::mouseMoveEvent(event);
}

void KorvantiTabBar::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!AllowMouseWheelScrolling)
        return;
    // Whole notches of 120; a finer wheel adds up until it makes one. Turning
    // the wheel toward the user moves on to later tabs.
    m_wheelRemainder += event->angleDelta().y();
    // The division rounds toward zero and the rest is carried over: two turns of 80 give no notch
    // with 80 left, then 160, which is one notch with 40 left. Negative turns work the same way.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    setScrollOffset(scrollOffset() + notches * 10);
    // The strip may have shifted beneath a resting pointer, so the hover is worked out anew.
    updateMouseState(event->position());
    Refresh(false);
    // Let it go on to the views around the bar as well.
    event->ignore();
}

void KorvantiTabBar::updateMouseState(QPointF pos)
{
    if (!isEnabled())
        return;
    const Item previous = m_state.mhoverItem;
    // During a reorder drag the hovered tab is the one being dragged, and it must not change to
    // whichever tab the pointer crosses.
    if (!m_state.dragStart)
        setHoverItem(itemFromPoint(pos));
    m_state.hoverOverflowLeft = false;
    m_state.hoverOverflowRight = false;
    // An overflow button wins over a tab under it.
    if (m_state.boundsScrollLeft && m_state.boundsScrollLeft->contains(pos)) {
        m_state.hoverOverflowLeft = true;
        m_state.mhoverItem = nullptr;
        Refresh(false);
    } else if (m_state.boundsScrollRight && m_state.boundsScrollRight->contains(pos)) {
        m_state.hoverOverflowRight = true;
        m_state.mhoverItem = nullptr;
        Refresh(false);
    }
    // Signals compare the final result with the state on entry, so a tab covered by an overflow
    // button raises no enter signal. When moving between tabs, the old one's exit comes before the
    // new one's enter.
    const Item now = m_state.mhoverItem;
    if (now != previous) {
        if (previous)
            Q_EMIT ItemMouseExit(previous);
        if (now) {
            Q_EMIT ItemMouseEnter(now);
            setToolTip(now->Tooltip);
        }
    }
    if (!now)
        setToolTip(QString());
}

// A set dragStart is what marks a running drag for PointerDrag, PointerUp and updateMouseState, so
// clearing it frees the hover to follow the pointer again.
void KorvantiTabBar::resetDrag()
{
    m_state.dragStart.reset();
    m_state.dragPosition = -1;
    m_state.dragOverItem = nullptr;
    m_state.lastDragOverItem = nullptr;
    m_state.lastDragDisallowResult = true;
}

bool KorvantiTabBar::PointerDown(QPointF)
{
    if (!isEnabled() || !isActivated)
        return true;
    // Comes before the contextual click test, so such a click takes the focus too.
    if (AllowFocus())
        setFocus(Qt::MouseFocusReason);
    if (IsContextualClick())
        return true;
    // A press neither selects nor moves the hover: the release acts on the tab
    // hovered now.
    if (m_state.hoverOverflowLeft) {
        m_state.downOverflowLeft = true;
        Refresh(false);
    } else if (m_state.hoverOverflowRight) {
        m_state.downOverflowRight = true;
        Refresh(false);
    }
    return false;
}

bool KorvantiTabBar::PointerDrag(QPointF pos)
{
    if (!mAllowDragReordering)
        return false;
    // The first step fixes the origin from which the later steps measure.
    if (!m_state.dragStart)
        m_state.dragStart = pos;
    m_state.dragOverItem = TabLayout::itemFromDragPoint(m_state, pos, height());
    // A tab's bounds count from the drawing area without the scroll offset, so both are added.
    // With a start at 100, the pointer at 130, tab left 60, area left 20 and offset -10, the
    // picture is at 30 + 60 + 20 - 10 = 100, which is 30 right of the tab's own place at 70.
    if (m_state.mhoverItem && m_state.mhoverItem->bounds) {
        // The control x of the dragged picture, which moves with the pointer
        // from the tab's own place.
        m_state.dragPosition = pos.x() - m_state.dragStart->x() + m_state.mhoverItem->bounds->left()
                               + (m_state.drawingArea ? m_state.drawingArea->left() : 0) + scrollOffset();
    }
    Refresh(false);
    return false;
}

bool KorvantiTabBar::PointerUp(QPointF pos)
{
    if (!isEnabled() || !isActivated)
        return false;

    // A pressed overflow button comes first, then a drag, and what remains is a click. A bar 500
    // wide scrolls by 50 for one button click, within the clamp.
    if (m_state.downOverflowLeft) {
        m_state.downOverflowLeft = false;
        setScrollOffset(scrollOffset() + width() / 10.0); // one step toward the first tab
    } else if (m_state.downOverflowRight) {
        m_state.downOverflowRight = false;
        setScrollOffset(scrollOffset() - width() / 10.0);
    } else if (m_state.dragStart && m_state.mhoverItem) {
        // The end of a reorder drag: the dragged tab lands before the target,
        // or last when there is none. The selection stays on the same tab.
        const Item dragged = m_state.mhoverItem;
        const Item target = TabLayout::itemFromDragPoint(m_state, pos, height());
        // Dropping a tab on itself changes nothing and does not ask the host.
        if (target != dragged && !(DisallowReorder && DisallowReorder(dragged, target))) {
            // Taken straight from the list instead of through Remove, which would clear the back
            // pointer, the hover and a selection on this tab.
            m_state.items.removeAt(m_state.items.indexOf(dragged));
            // Looked up after the removal, because that shifts later tabs. Dragging A before D in
            // A B C D leaves B C D, where D is at 2, and gives B C A D; 2 is also the index
            // reported.
            const qsizetype index = target ? m_state.items.indexOf(target) : m_state.items.size();
            m_state.items.insert(index, dragged);
            Q_EMIT ItemReordered(dragged, int(index));
        }
    } else {
        const Item clicked = m_state.mhoverItem;
        if (clicked && clicked->closeBounds && TabLayout::hoverCloseButton(m_state, *clicked, pos)) {
            if (!(ItemCancelClose && ItemCancelClose(clicked))) {
                // The neighbour on the right takes over the selection, else
                // the one on the left.
                if (clicked == m_state.mSelectedItem) {
                    // The neighbour is selected while the closing tab is still in the list, so its
                    // index is valid and Remove no longer finds it selected. The last remaining
                    // tab has no neighbour, and Remove then empties the selection.
                    const int index = IndexOf(clicked);
                    if (const Item next = ItemAt(index + 1))
                        setSelectedItem(next);
                    else if (const Item before = ItemAt(index - 1))
                        setSelectedItem(before);
                }
                Remove(clicked);
                updateMouseState(pos);
            }
        } else if (clicked && m_state.mSelectedItem && clicked != m_state.mSelectedItem) {
            // The host is asked just for a move from one selected tab to another. No drag is
            // running here, since a drag with a hovered tab was handled above, so returning early
            // skips no needed reset.
            if (verifyChange(clicked))
                setSelectedItem(clicked);
            return true;
        } else if (clicked) {
            // Reached with nothing selected, or on the selected tab itself, which is merely
            // scrolled into view.
            setSelectedItem(clicked);
        }
    }

    // Must precede updateMouseState, which leaves the hover alone while dragStart is set.
    resetDrag();
    updateMouseState(pos);
    Refresh(false);
    return false;
}
