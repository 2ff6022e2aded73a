#pragma once

#include "diff/diffrange.h"

#include <QList>
#include <QSet>
#include <QString>

// The rows selected in the diff pane: a set of row positions (not of rows, so a
// rebuild of the rows keeps the same positions selected) and the anchor that a
// range selection extends from. Pointer, key and menu handling go through here.
class DiffSelection
{
public:
    bool isSelected(qsizetype row) const { return m_rows.contains(row); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    qsizetype count() const { return m_rows.size(); }

    // The fixed end of a range selection; -1 until something sets it.
    qsizetype anchor() const { return m_anchor; }

    // The selected positions, ascending.
    QList<qsizetype> sortedRows() const;

    // Selects rows 0 to rowCount - 1 and anchors at 0 (also with no rows).
    void selectAll(qsizetype rowCount);

    // Selects one row, alone or (extend) in addition; positions outside the rows
    // are ignored. The anchor stays.
    void selectLine(qsizetype row, bool extend, qsizetype rowCount);

    // A primary press on a row: with Shift and an anchor, the range from the
    // anchor to the row; with Command, the row toggled and made the anchor;
    // otherwise the row alone, made the anchor.
    void press(qsizetype row, bool command, bool shift);

    // The row alone, made the anchor (a contextual click on an unselected row).
    void selectAlone(qsizetype row);

    // A drag over a row: the range from the anchor to the row. Nothing without
    // an anchor.
    void dragTo(qsizetype row);

    // The highest selected position among the rows, or -1. Positions past
    // the last row (a rebuild with fewer rows leaves them selected) name no
    // row the user sees, so they are not counted: the arrow keys then start
    // as with nothing selected, rather than from a row that is gone, where
    // Down could go nowhere and Up would land on the last row by chance.
    qsizetype referenceRow(qsizetype rowCount) const;

    // The row an Up or Down key goes to from the reference row (with none:
    // the last row for Up, the first for Down), or -1 when it stays.
    qsizetype arrowTarget(bool down, qsizetype rowCount) const;

    // The selected rows as text, in row order: each row's marker (nothing for a
    // fold row, a space for an unchanged row, +, -, ~, or an arrow for the two
    // places of a moved line) and its text, one row per line. Positions past
    // the rows are skipped.
    QString text(const QList<DiffRange> &rows) const;

    static QString clipboardMarker(const DiffRange &row);

private:
    void selectRange(qsizetype from, qsizetype to);

    QSet<qsizetype> m_rows;
    qsizetype m_anchor = -1;
};
