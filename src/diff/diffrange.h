#pragma once

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <optional>

// One row of the diff pane: a line of the base text, of the compare text or of
// both, or a fold row that stands for a run of hidden unchanged lines.
//
// Rows are plain values made by the line diff on the build thread; once the
// pane has them, only its painting writes them (Bounds), so painting and the
// build never share a mutable row.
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
    // Ends of the row's line ranges, and a fold's first and last line: part
    // of the row's record, but the diff shows one line per row and marks folds
    // by their number, so the line diff leaves them 0.
    qint64 LineEnd = 0;
    qint64 DestinationLineEnd = 0;
    qint64 FoldStartLine = 0;
    qint64 FoldEndLine = 0;
    // Where the pane's last paint put the row, in the pane's coordinates;
    // none until a paint has seen the row.
    std::optional<QRectF> Bounds;
    // For a moved row, the other place's line number: the compare number of the
    // new place on the old place's row, the base number of the old place on the
    // new place's row. 0 on other rows.
    qint64 PartnerLine = 0;

    bool isFold() const { return LineStart == FoldLine; }
    bool isMovedAway() const { return Type == ChangeTypes::Moved && DestinationLineStart == MovedAway; }

    // Rows are equal by what they show; where they were painted is no part of it.
    bool operator==(const DiffRange &other) const
    {
        return Type == other.Type && LineStart == other.LineStart && DestinationLineStart == other.DestinationLineStart
               && Content == other.Content && LineEnd == other.LineEnd && DestinationLineEnd == other.DestinationLineEnd
               && FoldStartLine == other.FoldStartLine && FoldEndLine == other.FoldEndLine
               && PartnerLine == other.PartnerLine;
    }
};
