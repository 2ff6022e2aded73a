#pragma once

#include "diff/diffrange.h"

#include <QList>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// The diff on paper and in PDF: every row of the pane (folds as the pane shows
// them), with both line numbers, a marker and the row's text wrapped to the
// page, on light fills by kind. Lengths are in points (1/72 inch).
class DiffPageLayout
{
public:
    static constexpr double Margin = 36;
    static constexpr double NumberColumnWidth = 40; // base numbers, then compare numbers
    static constexpr double MarkerColumnWidth = 15;
    static constexpr double TextLeft = Margin + 2 * NumberColumnWidth + MarkerColumnWidth;
    static constexpr double FontSize = 9;
    static constexpr double MinimumRowHeight = 13;
    static constexpr double Baseline = 9;      // from a row's top to its first baseline
    static constexpr double RowPadding = 4;    // below a row's text

    // A row, or the part of a row that fits on one page: rows taller than a
    // page go on over as many pages as they need.
    struct Piece
    {
        qsizetype row = 0;
        int page = 0;
        double top = 0;
        double height = 0;
        int firstLine = 0;
        int lineCount = 0;
    };

    // Places rows, given the heights of each row's wrapped lines, on pages of
    // the given height. A row that does not fit below the rows above it starts
    // the next page; a row taller than a whole page starts a page of its own
    // and goes on on the next, line by line.
    static QList<Piece> place(const QList<QList<double>> &lineHeights, double pageHeight);

    // Draws the rows on the device, beginning on its current page and adding
    // pages as needed. The painter must be active on the device, with no
    // transformation.
    static void paint(const QList<DiffRange> &rows, QPainter &painter, QPagedPaintDevice &device);

    // Prints the rows after the print dialog for `setup` (a new default setup
    // when none is given) over `parent`. Returns whether pages were printed:
    // false with no rows (no dialog is shown) or when the dialog is cancelled.
    static bool print(const QList<DiffRange> &rows, QPrinter *setup, QWidget *parent);

    // Writes the rows as a PDF on the system's default paper to `file`, asking
    // for the file in a save dialog titled "Print to PDF" when none is given.
    // Returns whether the file was written: false with no file or no rows; a
    // failed write is shown to the user and leaves an existing file whole.
    static bool printToPdf(const QList<DiffRange> &rows, const QString &file, QWidget *parent);

private:
    // Writes the rows as a PDF to `path`; the reason it failed, or "".
    static QString writePdf(const QList<DiffRange> &rows, const QString &path);
};
