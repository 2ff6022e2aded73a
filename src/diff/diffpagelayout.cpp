/*
 * Lays the diff's rows out on pages and draws them on a printer or into a PDF. Both ways end in
 * paint(), which wraps each row's text, hands the line heights to place() for page breaks, and
 * draws the pieces it gets back in page order. place() works on numbers alone, without a painter
 * or device. The same wrapped layouts serve for measuring and drawing, so the breaks on paper are
 * the ones that were measured.
 */
#include "diff/diffpagelayout.h"

#include "platform/dialogs.h"
#include "platform/pagesetup.h"
#include "platform/pdfsaving.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// What a changed row gets on paper: the sign in the marker column, its colour, and the fill behind
// the whole row. Rows without a marker also have no fill.
struct Marker
{
    QString text;
    QColor colour;
    QColor fill;
};

// Paper keeps its light fills whatever the screen's appearance.
std::optional<Marker> pageMarker(const DiffRange &row)
{
    using Type = DiffRange::ChangeTypes;
    if (row.isFold())
        return std::nullopt;
    switch (row.Type) {
    case Type::Added: return Marker{QStringLiteral("+"), QColor(0x00, 0x80, 0x00), QColor(0xE6, 0xFF, 0xE6)};
    case Type::Removed: return Marker{QStringLiteral("-"), QColor(0xB4, 0x00, 0x00), QColor(0xFF, 0xE6, 0xE6)};
    case Type::Changed: return Marker{QStringLiteral("~"), QColor(0x96, 0x78, 0x00), QColor(0xFF, 0xFF, 0xC8)};
    case Type::Moved: return Marker{QStringLiteral("m"), QColor(0x00, 0x50, 0xB4), QColor(0xE6, 0xF0, 0xFF)};
    case Type::Unchanged: break;
    }
    return std::nullopt;
}

} // namespace

// Walks the rows with a current page and a height y on it. Pieces come out in row and page order,
// which paint() relies on to add pages only forward.
QList<DiffPageLayout::Piece> DiffPageLayout::place(const QList<QList<double>> &lineHeights, double pageHeight)
{
    const double bottom = pageHeight - Margin;
    const double printable = pageHeight - 2 * Margin;
    QList<Piece> pieces;
    int page = 0;
    double y = Margin;
    for (qsizetype row = 0; row < lineHeights.size(); ++row) {
        const QList<double> &lines = lineHeights[row];
        const int lineCount = int(lines.size());
        // The padding counts toward the minimum: one line of 8 gives 12 and is raised to 13, one
        // of 11 gives 15. A row without lines still takes 13.
        const double height = std::max(MinimumRowHeight, std::accumulate(lines.begin(), lines.end(), 0.0) + RowPadding);
        // The second condition keeps a row that is too tall for any page from leaving an empty
        // page behind when it already stands at the top of one.
        if (y + height > bottom && y > Margin) {
            ++page;
            y = Margin;
        }
        // A row with a single line cannot be split, so it is placed whole even where it is taller
        // than the page.
        if (height <= printable || lineCount <= 1) {
            pieces.append({row, page, y, height, 0, lineCount});
            y += height;
            continue;
        }
        // Taller than a page: as many lines as fit on each page.
        int line = 0;
        // For a page height of 100, y runs from 36 to 64. Three lines of 10 need 34 with padding,
        // more than the 28 available: the first two make a piece of height 20, and the third,
        // which would end at 70 with its padding, goes to the next page as a piece of height 14.
        while (line < lineCount) {
            int taken = 0;
            double used = 0;
            while (line + taken < lineCount) {
                const bool last = line + taken == lineCount - 1;
                const double need = used + lines[line + taken] + (last ? RowPadding : 0);
                // The first line on a page is taken even if it does not fit; otherwise a line
                // taller than the page would keep this loop going forever.
                if (taken > 0 && y + need > bottom)
                    break;
                used += lines[line + taken];
                ++taken;
            }
            line += taken;
            const double pieceHeight = used + (line == lineCount ? RowPadding : 0);
            pieces.append({row, page, y, pieceHeight, line - taken, taken});
            if (line < lineCount) {
                ++page;
                y = Margin;
            } else {
                // The next row may follow on the same page, below the tall row's last piece.
                y += pieceHeight;
            }
        }
    }
    return pieces;
}

void DiffPageLayout::paint(const QList<DiffRange> &rows, QPainter &painter, QPagedPaintDevice &device)
{
    // Lay out in points whatever the device's resolution.
    const double scaleX = device.logicalDpiX() / 72.0;
    // The painter is scaled by these factors, so one unit is one point: at 144 dpi a point covers
    // two device pixels, at 72 dpi one.
    const double scaleY = device.logicalDpiY() / 72.0;
    const double pageWidth = device.width() / scaleX;
    const double pageHeight = device.height() / scaleY;
    const double wrapWidth = pageWidth - TextLeft - Margin;

    QFont font = painter.font();
    // A pixel of the font is one unit of the scaled painter, so the pixel size here is the size in
    // points.
    font.setPixelSize(int(FontSize));
    font.setBold(false);
    // Ligatures would turn "ff" in a diffed line into one glyph, which copies
    // out of the PDF as a different character.
    font.setStyleStrategy(QFont::PreferNoShaping);

    QTextOption option;
    // A word longer than the line is broken inside, so that long unspaced text does not run past
    // the right margin.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A QTextLayout cannot be copied, so the vector holds pointers. Entry i belongs to row i, as
    // does entry i of lineHeights; Piece::row indexes both.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    layouts.reserve(size_t(rows.size()));
    QList<QList<double>> lineHeights;
    lineHeights.reserve(rows.size());
    for (const DiffRange &row : rows) {
        auto layout = std::make_unique<QTextLayout>(row.Content, font);
        layout->setTextOption(option);
        layout->beginLayout();
        QList<double> heights;
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // A page narrower than the columns and margins would give a negative width; the lower
            // limit keeps it positive.
            line.setLineWidth(std::max(1.0, wrapWidth));
            line.setPosition(QPointF(0, y));
            y += line.height();
            heights << line.height();
        }
        layout->endLayout();
        lineHeights << heights;
        layouts.push_back(std::move(layout));
    }

    const QColor numberColour(0x78, 0x78, 0x78);
    int page = 0;
    painter.save();
    painter.scale(scaleX, scaleY);
    painter.setFont(font);
    for (const Piece &piece : place(lineHeights, pageHeight)) {
        // The scale is undone by restore() before it is set again for the new page; scaling on top
        // of it would enlarge each page further.
        while (page < piece.page) {
            painter.restore();
            device.newPage();
            ++page;
            painter.save();
            painter.scale(scaleX, scaleY);
            painter.setFont(font);
        }
        const DiffRange &row = rows[piece.row];
        const auto marker = pageMarker(row);
        if (marker)
            painter.fillRect(QRectF(Margin, piece.top, pageWidth - 2 * Margin, piece.height), marker->fill);
        const double baseline = piece.top + Baseline;
        // Numbers and marker stand only beside a row's first line. A piece that continues a row on
        // a later page repeats the fill but not these.
        if (piece.firstLine == 0) {
            painter.setPen(numberColour);
            if (!row.isFold() && row.LineStart > 0)
                painter.drawText(QPointF(Margin, baseline), QString::number(row.LineStart));
            // The old place of a moved line holds MovedAway, a negative value, here and so shows
            // no compare number.
            if (!row.isFold() && row.DestinationLineStart > 0)
                painter.drawText(QPointF(Margin + NumberColumnWidth, baseline), QString::number(row.DestinationLineStart));
            if (marker) {
                painter.setPen(marker->colour);
                painter.drawText(QPointF(Margin + 2 * NumberColumnWidth, baseline), marker->text);
            }
        }
        painter.setPen(Qt::black);
        const QTextLayout &layout = *layouts[size_t(piece.row)];
        double lineTop = -1;
        for (int index = piece.firstLine; index < piece.firstLine + piece.lineCount; ++index) {
            const QTextLine line = layout.lineAt(index);
            // The first line of a piece is set by its baseline, to stand level with the numbers;
            // the lines after it follow by their heights. The -1 marks that no line has been
            // placed yet.
            if (lineTop < 0)
                lineTop = baseline - line.ascent();
            // draw() adds the line's own position in its layout, so y() is taken off first.
            // Without that, a piece starting at a later line would be drawn too low by the height
            // of the lines on earlier pages.
            line.draw(&painter, QPointF(TextLeft, lineTop - line.y()));
            lineTop += line.height();
        }
    }
    painter.restore();
}

bool DiffPageLayout::print(const QList<DiffRange> &rows, QPrinter *setup, QWidget *parent)
{
    if (rows.isEmpty())
        return false;
    std::unique_ptr<QPrinter> ownPrinter;
    QPrinter *printer = setup;
    if (!printer) {
        ownPrinter = std::make_unique<QPrinter>();
        printer = ownPrinter.get();
    }
    QPrintDialog dialog(printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Coordinates now start at the paper's corner instead of the printable area's, so Margin is
    // measured from the edge of the sheet. This also changes a setup passed in by the caller.
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer)) {
        Dialogs::showMessage({Dialogs::Icon::Caution, QStringLiteral("Print"),
                              QStringLiteral("The diff could not be printed."),
                              QStringLiteral("The printer could not be started.")},
                             parent);
        return false;
    }
    paint(rows, painter, *printer);
    painter.end();
    return true;
}

bool DiffPageLayout::printToPdf(const QList<DiffRange> &rows, const QString &file, QWidget *parent)
{
    PdfSaving::Request request;
    request.title = QStringLiteral("Print to PDF");
    request.file = file;
    request.parent = parent;
    // Filled in by the callback below, which holds it and the rows by reference: the callback must
    // run before this function returns.
    bool written = false;
    // With no rows there is nothing to write: the file is not made.
    PdfSaving::save(request, [&rows, &written](const QString &path, const PdfSaving::Finished &finished) {
        if (rows.isEmpty())
            return;
        // An empty string means success, and it is passed on to finished() just as a reason for
        // failure is.
        const QString failure = writePdf(rows, path);
        written = failure.isEmpty();
        finished(failure);
    });
    return written;
}

QString DiffPageLayout::writePdf(const QList<DiffRange> &rows, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so each
    // return before that leaves an existing file as it was.
    QSaveFile output(path);
    if (!output.open(QIODevice::WriteOnly))
        return output.errorString();
    {
        // The inner block ends the painter and then the writer before commit(), so the PDF is
        // complete when the file is put in place.
        QPdfWriter writer(&output);
        writer.setPageSize(PageSetup::defaultPageSize());
        // paint() keeps its own margins, so the writer adds none; at a resolution of 72 one device
        // unit is one point.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Marvolin"));
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("The PDF could not be started.");
        paint(rows, painter, writer);
        painter.end();
    }
    // paint() reports no errors. A write that failed along the way makes commit() fail, and the
    // reason is returned from here.
    if (!output.commit())
        return output.errorString();
    return {};
}
