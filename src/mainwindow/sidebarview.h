#pragma once

#include "mainwindow/sidebardelegate.h"

#include <QTreeView>

// The main window's sidebar list: it shows the rows of a SidebarModel with
// its own chevrons and a SidebarDelegate, and tells its owner what the user
// did with them. A press on a document row's pin or close icon acts instead
// of selecting; a collapsed row forgets what was expanded beneath it; drags
// of Markdown files and folders are taken.
//
// Rows are counted as the list shows them: row 0 is the Home row, and the
// heading rows of an expanded row follow it.
class SidebarView : public QTreeView
{
    Q_OBJECT

public:
    // `icons` gives the rows' pictures by name when they are painted.
    explicit SidebarView(SidebarDelegate::Icons icons, QWidget *parent = nullptr);

    // ---- The rows as the list shows them
    int lastRow() const;
    // The row's place in the model; invalid past the last row.
    QModelIndex rowAt(int row) const;
    // The row number of a place in the model; -1 for one the list does not
    // show.
    int rowOf(const QModelIndex &index) const;
    // The selected row; invalid when none is.
    QModelIndex selectedIndex() const;

    // Whether a press at `x` (from the list's left edge) hits the close or
    // pin icon of the row; only document rows of editable documents have them.
    bool isOverCloseIcon(const QModelIndex &index, int x) const;
    bool isOverPinIcon(const QModelIndex &index, int x) const;

Q_SIGNALS:
    // The selection changed, by the pointer, the keyboard or the program;
    // `row` is the selected row, invalid when none is.
    void rowSelected(const QModelIndex &row);
    // The pin icon or the close box of a document row was pressed; the row
    // was not selected.
    void pinPressed(const QModelIndex &row);
    void closePressed(const QModelIndex &row);
    // The context menu of a document row is wanted (the Home row and heading
    // rows have none).
    void contextMenuWanted(const QModelIndex &row);
    // Markdown files and folders were dropped on the list, in the drag's order.
    void filesDropped(const QStringList &paths);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rowCollapsed(const QModelIndex &index);

    SidebarDelegate::Icons m_icons;
};
