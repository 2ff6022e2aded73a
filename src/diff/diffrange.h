#pragma once

#include <QString>
#include <QtGlobal>

// One row of the diff pane: a line of the base text, of the compare text or of
// both, or a fold row that stands for a run of hidden unchanged lines.
//
// Rows are plain values made by the line diff on the build thread and never
// changed once handed to the pane, so painting and the build never share a
// mutable row.
class DiffRange
{
public:
    enum class ChangeTypes : qint64 {
        Unchanged = 0, // a line of both texts; also every fold row
        Added = 1,     // a line only in the compare text
        Removed = 2,   // a line only in the base text
        Changed = 3,   // a removed line directly followed by an added one, shown as one row
        Moved = 4,     // one side of a line whose trimmed text was removed in one place and added in another
    };

    // LineStart of a fold row; its DestinationLineStart is then the fold number.
    static constexpr qint64 FoldLine = -1;
    // DestinationLineStart of the old place of a moved line.
    static constexpr qint64 MovedAway = -2;

    ChangeTypes Type = ChangeTypes::Unchanged;
    // The row's line number in the base text, from 1. An added row holds the
    // count of base lines above it; a fold row holds FoldLine.
    qint64 LineStart = 0;
    // The row's line number in the compare text, from 1. A removed row holds
    // the count of compare lines above it; a fold row its fold number; the old
    // place of a moved line MovedAway.
    qint64 DestinationLineStart = 0;
    // The text shown for the row.
    QString Content;
    // For a moved row, the other place's line number: the compare number of the
    // new place on the old place's row, the base number of the old place on the
    // new place's row. 0 on other rows.
    qint64 PartnerLine = 0;

    bool isFold() const { return LineStart == FoldLine; }
    bool isMovedAway() const { return Type == ChangeTypes::Moved && DestinationLineStart == MovedAway; }

    bool operator==(const DiffRange &other) const = default;
};
