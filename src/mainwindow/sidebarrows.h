#pragma once

#include <QRect>
#include <QString>

// The decisions of the main window's sidebar that need no window: what a
// document row reads, how the title is shortened, where a row's icons and text
// go, and which presses hit the pin and close icons.
namespace SidebarRows {

// The row text of a document: the file's name; for "index.md" (any letter
// case) the folder's name, " › " and the name. "Untitled Document" for "".
QString rowLabel(const QString &nativePath);

// Middle-ellipsis shortening to at most `budget` characters plus the
// ellipsis: "abcdefghij" with 9 gives "abcd…ghij"; a text that fits comes
// back unchanged.
QString shortenString(const QString &text, int budget);

// Shortens `text` with shortenString until `measure` of it fits `width`, then
// one step further, as the title label shows paths.
template<typename Measure>
QString shortenToWidth(const QString &text, int width, Measure measure)
{
    int budget = int(text.size());
    QString candidate = text;
    int measured = measure(candidate);
    while (width < measured && budget > 0) {
        --budget;
        candidate = shortenString(text, budget);
        measured = measure(candidate);
    }
    return shortenString(candidate, budget - 1);
}

// What a row shows.
enum class Kind { Home, Document, Heading, Other };

struct RowState
{
    Kind kind = Kind::Other;
    bool pinned = false;
    bool editable = true;
};

// The icon sizes of the sidebar, in points.
constexpr int closeWidth = 10;
constexpr int pinWidth = 16;

// Where the parts of a row's cell go (cell coordinates; `x` is where the
// list would start the text, after indentation and disclosure).
struct CellLayout
{
    QRect leading;   // leading icon, empty when none
    QRect pin;       // pin icon, empty when none
    QRect close;     // close icon, empty when none
    int textX = 0;
    int available = 0; // room for the text
};
CellLayout cellLayout(const RowState &row, int x, int cellWidth, int cellHeight, QSize leadingSize);

// Presses on a document row at `x` (from the row's left edge) of a list whose
// usable width is `width`: the width of the list's viewport, which the
// vertical scroll bar narrows by its own width (the style's) while it shows.
// Only documents that can be edited react; a pinned row has no close box.
bool isOverCloseIcon(const RowState &row, int x, int width);
bool isOverPinIcon(const RowState &row, int x, int width);

} // namespace SidebarRows
