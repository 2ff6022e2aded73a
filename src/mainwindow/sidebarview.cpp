/*
 * Shows the sidebar's tree and turns pointer input into signals for its owner. Presses on the pin
 * and close icons, context menus and dropped files are reported, not acted on here. Row numbers
 * count the rows as listed, across levels, and are worked out by walking the expanded tree on each
 * call, so none are stored. Collapsing a row also resets what lies beneath it.
 */
#include "mainwindow/sidebarview.h"

#include "mainwindow/openablepaths.h"
#include "mainwindow/sidebarlook.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarrows.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>

#include <functional>

namespace {

// Calls `visit` with each row the list shows, in order, until it returns true:
// a row's heading rows follow it while it is expanded.
bool visitShownRows(const QTreeView *list, const QModelIndex &parent, const std::function<bool(const QModelIndex &)> &visit)
{
    const QAbstractItemModel *model = list->model();
    if (!model)
        return false;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // Depth first: a row comes before its headings, and a collapsed branch is passed over. The
        // first true ends the walk at every level.
        if (visit(index) || (list->isExpanded(index) && visitShownRows(list, index, visit)))
            return true;
    }
    return false;
}

// Takes a drag that carries something to open, and refuses any other.
void answerDrag(QDragMoveEvent *event)
{
    if (OpenablePaths::fromDrag(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

} // namespace

SidebarView::SidebarView(SidebarDelegate::Icons icons, QWidget *parent)
    : QTreeView(parent)
    , m_icons(icons)
{
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(14);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setItemDelegate(new SidebarDelegate(std::move(icons), this));
    QPalette listPalette = palette();
    listPalette.setColor(QPalette::Base, SidebarLook::background());
    listPalette.setColor(QPalette::Window, SidebarLook::background());
    // The highlight equals the background, so the palette adds no selection colour of its own.
    listPalette.setColor(QPalette::Highlight, SidebarLook::background());
    setPalette(listPalette);
    connect(this, &QTreeView::collapsed, this, &SidebarView::rowCollapsed);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = indexAt(position);
        // Below the rows the index is invalid and its kind is Other, so a menu is asked for on
        // document rows only.
        if (SidebarModel::rowState(index).kind == SidebarRows::Kind::Document)
            Q_EMIT contextMenuWanted(index);
    });
}

// ---- Rows ----------------------------------------------------------------------------

int SidebarView::lastRow() const
{
    int count = 0;
    visitShownRows(this, {}, [&count](const QModelIndex &) {
        ++count;
        return false;
    });
    // Gives -1 for an empty list.
    return count - 1;
}

QModelIndex SidebarView::rowAt(int row) const
{
    QModelIndex found;
    if (row >= 0) {
        visitShownRows(this, {}, [&](const QModelIndex &index) {
            found = index;
            // Counts down and leaves `row` at -1 on a hit: from 1, the first row makes it 0 and
            // the second makes it -1. If the list ends first, `row` is still 0 or more, and the
            // result is invalid.
            return row-- == 0;
        });
    }
    return row < 0 ? found : QModelIndex();
}

int SidebarView::rowOf(const QModelIndex &index) const
{
    int row = -1;
    // A row under a collapsed parent is never visited, so it gives -1 like an invalid index.
    const bool shown = index.isValid() && visitShownRows(this, {}, [&](const QModelIndex &visited) {
        ++row;
        return visited == index;
    });
    return shown ? row : -1;
}

QModelIndex SidebarView::selectedIndex() const
{
    // A view has no selection model until a model is set. With nothing selected, value(0) gives an
    // invalid index.
    return selectionModel() ? selectionModel()->selectedIndexes().value(0) : QModelIndex();
}

void SidebarView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // Emitted after the base class has handled the change; the index is invalid when the selection
    // was cleared.
    Q_EMIT rowSelected(selectedIndex());
}

void SidebarView::rowCollapsed(const QModelIndex &index)
{
    // A collapsed row forgets what was open beneath it: expanding it again
    // lists one level of headings, as the first time.
    {
        // collapse() emits collapsed(), which is connected to this very method. Blocking the
        // signals keeps it from being entered again for each row beneath.
        const QSignalBlocker quiet(this);
        const std::function<void(const QModelIndex &)> collapseBelow = [&](const QModelIndex &parent) {
            for (int row = 0; row < model()->rowCount(parent); ++row) {
                const QModelIndex child = model()->index(row, 0, parent);
                collapseBelow(child);
                collapse(child);
            }
        };
        collapseBelow(index);
    }
    // A heading row that was selected hands the selection to the row.
    for (QModelIndex up = selectedIndex().parent(); up.isValid(); up = up.parent()) {
        if (up == index) {
            // Runs after the blocker is gone, so that the rowSelected() this leads to is heard. It
            // applies at any depth, as the loop climbs through all ancestors of the selected row.
            setCurrentIndex(index);
            return;
        }
    }
}

// ---- Painting and the pointer -----------------------------------------------------------

void SidebarView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    painter->fillRect(rect, SidebarLook::background());
    if (!index.data(SidebarModel::ExpandableRole).toBool())
        return;
    const QImage chevron = m_icons(isExpanded(index) ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight"));
    // The rectangle spans the whole indentation, and the chevron belongs in its last step. For a
    // width of 28 from 0, right() is 27, so the step starts at 14 and a 10 wide chevron is drawn
    // at 16.
    const QRect widget(rect.right() + 1 - indentation(), rect.top(), indentation(), rect.height());
    painter->drawImage(widget.left() + (widget.width() - chevron.width()) / 2,
                       widget.top() + (widget.height() - chevron.height()) / 2, chevron);
}

bool SidebarView::isOverCloseIcon(const QModelIndex &index, int x) const
{
    return SidebarRows::isOverCloseIcon(SidebarModel::rowState(index), x, viewport()->width());
}

bool SidebarView::isOverPinIcon(const QModelIndex &index, int x) const
{
    return SidebarRows::isOverPinIcon(SidebarModel::rowState(index), x, viewport()->width());
}

void SidebarView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press below the rows keeps the selection.
    if (!index.isValid()) {
        event->accept();
        return;
    }
    // The context menu that follows leaves the selection where it was.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const int x = int(event->position().x());
        // Icon presses return before the base class sees them, so they neither select nor expand
        // the row.
        if (isOverPinIcon(index, x)) {
            event->accept();
            Q_EMIT pinPressed(index);
            return;
        }
        if (isOverCloseIcon(index, x)) {
            event->accept();
            Q_EMIT closePressed(index);
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void SidebarView::dragEnterEvent(QDragEnterEvent *event)
{
    // The base class is not called on enter, move or drop, so the model's own drop rules play no
    // part. Each move is answered anew, like the enter.
    answerDrag(event);
}

void SidebarView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void SidebarView::dropEvent(QDropEvent *event)
{
    // The paths are taken from the drop itself; nothing is remembered from the drag.
    const QStringList paths = OpenablePaths::fromDrag(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT filesDropped(paths);
}
