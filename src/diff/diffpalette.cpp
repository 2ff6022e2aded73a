/*
 * Picks the pane's colours for the light or dark appearance and derives each row's style from
 * them. forAppearance() stores the choice in `dark`, which rowStyle() reads again for the colours
 * of changed rows, so a palette has to come from there to be consistent. Change bars and the
 * connector have the same colour in both appearances.
 */
#include "diff/diffpalette.h"

namespace {

QColor rgb(quint32 value)
{
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

} // namespace

DiffPalette DiffPalette::forAppearance(bool dark)
{
    DiffPalette palette;
    palette.dark = dark;
    palette.pane = rgb(dark ? 0x0D1117 : 0xFFFFFF);
    palette.gutter = rgb(dark ? 0x161B22 : 0xF6F8FA);
    palette.grey = rgb(dark ? 0x6E7681 : 0x8C959F);
    palette.rule = rgb(dark ? 0x30363D : 0xE1E4E8);
    palette.selected = rgb(dark ? 0x264F78 : 0xB0D4FF);
    palette.text = rgb(dark ? 0xC9D1D9 : 0x24292F);
    palette.fold = rgb(dark ? 0x161B22 : 0xF1F3F5);
    palette.loadingBackground = rgb(dark ? 0x161B22 : 0xF6F8FA);
    palette.progress = rgb(dark ? 0x58A6FF : 0x0969DA);
    palette.connector = rgb(0xFF4433);
    return palette;
}

DiffPalette::RowStyle DiffPalette::rowStyle(const DiffRange &row, bool foldOpen) const
{
    using Type = DiffRange::ChangeTypes;
    // Tested before the kind, because fold rows are of kind Unchanged and would otherwise be drawn
    // as plain text without an arrow.
    if (row.isFold())
        return {fold, grey, QColor(), foldOpen ? QStringLiteral("\u25BC") : QStringLiteral("\u25B6")};
    switch (row.Type) {
    case Type::Added:
        return {rgb(dark ? 0x102A18 : 0xE6FFEB), rgb(dark ? 0x7CE48C : 0x146E28), rgb(0x2EA043), QStringLiteral("+")};
    case Type::Removed:
        return {rgb(dark ? 0x2D1216 : 0xFFEBED), rgb(dark ? 0xFF7B72 : 0xC81E28), rgb(0xF85149), QStringLiteral("-")};
    case Type::Changed:
        return {rgb(dark ? 0x2B1E0A : 0xFFF8C5), rgb(dark ? 0xD29922 : 0x8C5A00), rgb(0xD29922), QStringLiteral("~")};
    case Type::Moved:
        // A left arrow marks the line's old place, a right arrow its new one.
        return {rgb(dark ? 0x0C2337 : 0xDDF2FF), rgb(dark ? 0x58A6FF : 0x0969DA), rgb(0x58A6FF),
                row.isMovedAway() ? QStringLiteral("\u2190") : QStringLiteral("\u2192")};
    case Type::Unchanged:
        break;
    }
    return {QColor(), text, QColor(), QString()};
}
