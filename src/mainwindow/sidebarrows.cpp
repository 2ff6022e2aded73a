/*
 * Holds the sidebar's text and geometry rules as plain functions without state. cellLayout()
 * places icons and text inside a cell, while the two hit tests repeat its right-edge arithmetic
 * for a press. A change to margins or icon widths must therefore be made in both places, or
 * presses miss the painted icons.
 */
#include "mainwindow/sidebarrows.h"

#include <QDir>
#include <QFileInfo>

namespace SidebarRows {

QString rowLabel(const QString &nativePath)
{
    if (nativePath.isEmpty())
        return QStringLiteral("Untitled Document");
    const QFileInfo file(nativePath);
    // Many folders can hold a file of this name, so the folder tells them apart:
    // "/docs/guide/index.md" reads "guide › index.md".
    if (file.fileName().compare(QLatin1String("index.md"), Qt::CaseInsensitive) == 0)
        return file.dir().dirName() + QStringLiteral(" \u203A ") + file.fileName();
    return file.fileName();
}

QString shortenString(const QString &text, int budget)
{
    if (text.size() <= budget)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    // Budget 9 keeps int(4.5 - 0.5) = 4 characters at each end, budget 8 keeps int(3.5) = 3. At 0
    // or below, only the ellipsis remains.
    const int keep = qMax(0, int(budget / 2.0 - ellipsis.size() / 2.0));
    return text.left(keep) + ellipsis + text.right(keep);
}

CellLayout cellLayout(const RowState &row, int x, int cellWidth, int cellHeight, QSize leadingSize)
{
    CellLayout layout;
    const bool hasLeading = row.kind != Kind::Other;
    const bool hasPin = row.kind == Kind::Document;
    const bool hasClose = row.kind == Kind::Document && !row.pinned;
    // Example: an unpinned document with x 0, cell width 200 and a 12 wide icon has 184 - 32 - 18
    // - 20 = 114 for text, starting at 28. Close then begins at 182 and pin at 158.
    layout.available = cellWidth - (x + 16);
    if (hasPin)
        layout.available -= pinWidth + 16;
    if (hasClose)
        layout.available -= closeWidth + 8;
    if (hasLeading) {
        layout.available -= leadingSize.width() + 8;
        layout.leading = QRect(QPoint(x + 8, (cellHeight - leadingSize.height()) / 2), leadingSize);
        layout.textX = x + 16 + leadingSize.width();
    } else {
        layout.textX = x + 8;
    }
    int right = cellWidth - 8;
    if (hasClose) {
        layout.close = QRect(right - closeWidth, (cellHeight - 14) / 2, closeWidth, 14);
        right -= closeWidth + 8;
    }
    if (hasPin)
        layout.pin = QRect(right - pinWidth, (cellHeight - 16) / 2, pinWidth, 16);
    return layout;
}

bool isOverCloseIcon(const RowState &row, int x, int width)
{
    // A pinned row has no close box.
    if (row.kind != Kind::Document || !row.editable || row.pinned)
        return false;
    return width - closeWidth - 8 < x && x < width - 8;
}

bool isOverPinIcon(const RowState &row, int x, int width)
{
    if (row.kind != Kind::Document || !row.editable)
        return false;
    // Without a close box the pin moves to the right edge. At width 200 it reacts from 176 to 192
    // when pinned, and from 158 to 174 otherwise.
    const int right = row.pinned ? width - 8 : width - 8 - closeWidth - 8;
    return right - pinWidth <= x && x <= right;
}

} // namespace SidebarRows
