/*
 * Holds the pane's selection as an unordered set of row positions with an anchor, and writes it
 * out as clipboard text. Presses and drags change the set, and a range rewrites it whole from the
 * anchor. The row count comes from the caller, so positions can outlast the rows they named; the
 * arrow keys' reference row and the text filter those out. Order is restored by sorting when the
 * text is made.
 */
#include "diff/diffselection.h"

#include <algorithm>

namespace {

#ifdef Q_OS_WIN
const QString EndOfLine = QStringLiteral("\r\n");
#else
const QString EndOfLine = QStringLiteral("\n");
#endif

} // namespace

QList<qsizetype> DiffSelection::sortedRows() const
{
    QList<qsizetype> rows(m_rows.cbegin(), m_rows.cend());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DiffSelection::selectAll(qsizetype rowCount)
{
    m_rows.clear();
    m_rows.reserve(rowCount);
    for (qsizetype row = 0; row < rowCount; ++row)
        m_rows.insert(row);
    m_anchor = 0;
}

void DiffSelection::selectLine(qsizetype row, bool extend, qsizetype rowCount)
{
    if (row < 0 || row >= rowCount)
        return;
    if (!extend)
        m_rows.clear();
    m_rows.insert(row);
}

void DiffSelection::press(qsizetype row, bool command, bool shift)
{
    // Shift wins over Command and leaves the anchor, so later ranges pivot on the same row: with
    // anchor 5, Shift on 8 selects 5 to 8, then Shift on 2 selects 2 to 5.
    if (shift && m_anchor >= 0) {
        selectRange(m_anchor, row);
        return;
    }
    if (command) {
        // remove() tells whether the row was selected, so it tests and deselects in one call; a
        // row just deselected still becomes the anchor.
        if (!m_rows.remove(row))
            m_rows.insert(row);
    } else {
        m_rows.clear();
        m_rows.insert(row);
    }
    m_anchor = row;
}

void DiffSelection::selectAlone(qsizetype row)
{
    m_rows.clear();
    m_rows.insert(row);
    m_anchor = row;
}

void DiffSelection::dragTo(qsizetype row)
{
    if (m_anchor >= 0)
        selectRange(m_anchor, row);
}

void DiffSelection::selectRange(qsizetype from, qsizetype to)
{
    m_rows.clear();
    for (qsizetype row = std::min(from, to); row <= std::max(from, to); ++row)
        m_rows.insert(row);
}

qsizetype DiffSelection::referenceRow(qsizetype rowCount) const
{
    qsizetype highest = -1;
    for (const qsizetype row : m_rows) {
        if (row < rowCount)
            highest = std::max(highest, row);
    }
    return highest;
}

qsizetype DiffSelection::arrowTarget(bool down, qsizetype rowCount) const
{
    if (rowCount <= 0)
        return -1;
    const qsizetype reference = referenceRow(rowCount);
    qsizetype target;
    if (down)
        target = reference < 0 ? 0 : std::min(reference + 1, rowCount - 1);
    else
        target = reference < 0 ? rowCount - 1 : std::max<qsizetype>(reference - 1, 0);
    // The clamp gives the reference itself at an end: of 10 rows, Down from row 9 gives 9 again,
    // hence -1.
    return target == reference ? -1 : target;
}

QString DiffSelection::clipboardMarker(const DiffRange &row)
{
    using Type = DiffRange::ChangeTypes;
    if (row.isFold())
        return QString();
    switch (row.Type) {
    case Type::Added: return QStringLiteral("+");
    case Type::Removed: return QStringLiteral("-");
    case Type::Changed: return QStringLiteral("~");
    case Type::Moved: return row.isMovedAway() ? QStringLiteral("\u2190") : QStringLiteral("\u2192");
    case Type::Unchanged: break;
    }
    return QStringLiteral(" ");
}

QString DiffSelection::text(const QList<DiffRange> &rows) const
{
    QStringList lines;
    for (const qsizetype row : sortedRows()) {
        if (row >= 0 && row < rows.size())
            lines << clipboardMarker(rows[row]) + rows[row].Content;
    }
    return lines.join(EndOfLine);
}
