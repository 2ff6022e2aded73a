#pragma once

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

class QTreeView;

// Paints one sidebar row from what the model says of it: its icon, its text
// on the selection's light highlight, the unsaved-edits dot, and the pin and
// close icons of document rows. Every row is 30 points high.
class SidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // A row picture by its name (SidebarLook::icons() names them); asked at
    // every paint, so pictures made after the list still show.
    using Icons = std::function<QImage(const QString &name)>;

    // Rows are drawn in `list`'s font.
    SidebarDelegate(Icons icons, QTreeView *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Icons m_icons;
    QTreeView *m_list;
};
