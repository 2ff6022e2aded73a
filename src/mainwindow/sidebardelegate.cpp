/*
 * Draws a sidebar row in layers: background, selection highlight, leading icon, unsaved-edits dot,
 * text, then the close and pin icons. The model supplies the row's state and text, and
 * SidebarRows::cellLayout() the positions. The order matters, since each layer paints over the
 * ones before it.
 */
#include "mainwindow/sidebardelegate.h"

#include "mainwindow/sidebarlook.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarrows.h"
#include "ui/foundation/korvanticolors.h"

#include <QPainter>
#include <QTreeView>

namespace {

constexpr int rowHeight = 30;

QColor colour(quint32 value)
{
    return KorvantiColors::fromValue(value);
}

} // namespace

SidebarDelegate::SidebarDelegate(Icons icons, QTreeView *list)
    : QStyledItemDelegate(list)
    , m_icons(std::move(icons))
    , m_list(list)
{
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
}

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, SidebarLook::background());
    const QString text = index.data(Qt::DisplayRole).toString();
    // A row without text shows just the background. The early return has to restore the painter as
    // well, or its saved state would stay on the stack.
    if (text.isEmpty()) {
        painter->restore();
        return;
    }
    // From here on, coordinates count from the cell's own top left corner, which is why the layout
    // is asked for with 0 as its left edge.
    painter->translate(cell.topLeft());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Selected rows use a second set of pictures, named by suffix: "file" becomes "fileSelected".
    const auto pick = [&](const char *key) {
        return m_icons(QLatin1String(key) + (selected ? QStringLiteral("Selected") : QString()));
    };

    const SidebarRows::RowState state = SidebarModel::rowState(index);
    bool changed = false;
    QImage leading;
    switch (state.kind) {
    case SidebarRows::Kind::Home:
        leading = pick("home");
        break;
    case SidebarRows::Kind::Document:
        changed = index.data(SidebarModel::ChangedRole).toBool();
        leading = pick("file");
        break;
    case SidebarRows::Kind::Heading:
        leading = pick("heading");
        break;
    case SidebarRows::Kind::Other:
        break;
    }
    const int height = cell.height();
    const SidebarRows::CellLayout layout = SidebarRows::cellLayout(state, 0, cell.width(), height, leading.size());

    QFont font = m_list->font();
    // Must come before the metrics are taken, as italic text can differ in width from upright
    // text.
    font.setItalic(changed);
    painter->setFont(font);
    const QFontMetrics metrics(font, painter->device());
    const int advance = metrics.horizontalAdvance(text);
    // With 180 of room, a name 300 wide gets 180 and one 90 wide keeps 90. Negative room counts as
    // 0.
    const int textWidth = qMax(0, qMin(advance, layout.available));
    // Only a name wider than its room is cut; one that fits is drawn whole.
    const QString shown = advance > layout.available ? metrics.elidedText(text, Qt::ElideRight, textWidth) : text;

    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour(KorvantiColors::NearWhite));
        // Ends 8 past the drawn text: a text start of 40 and a width of 90 give a highlight 138
        // wide. In a 30-high row it runs from 4 to 26.
        painter->drawRoundedRect(QRectF(0, 4, layout.textX + textWidth + 8, height - 8), 6, 6);
    }
    if (!leading.isNull()) {
        painter->drawImage(layout.leading.topLeft(), leading);
        if (changed) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour(KorvantiColors::Red));
            // Drawn after the icon so that it lies on top. In a 30-high row the dot spans 16 to 26
            // vertically.
            painter->drawEllipse(QRectF(layout.leading.left() + 6, height - 14, 10, 10));
        }
    }
    painter->setPen(colour(selected ? KorvantiColors::DarkGrey : KorvantiColors::NearWhite));
    // Centres the line of text: with an ascent of 12 and a font height of 16 in a 30-high row, the
    // baseline is 12 + 7 = 19.
    const int baseline = metrics.ascent() + (height - metrics.height()) / 2;
    painter->drawText(layout.textX, baseline, shown);
    // An empty rectangle from the layout means the row has no such icon.
    if (!layout.close.isEmpty())
        painter->drawImage(layout.close.topLeft(), m_icons(QStringLiteral("close")));
    if (!layout.pin.isEmpty())
        painter->drawImage(layout.pin.topLeft(), m_icons(state.pinned ? QStringLiteral("pinSet") : QStringLiteral("pin")));
    painter->restore();
}
