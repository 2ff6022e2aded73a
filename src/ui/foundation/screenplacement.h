#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// Where a window goes so that it shows on the screen nearest to it. A pure
// function over rectangles, so that several screens can be tried without them.
namespace ScreenPlacement {

struct Screen
{
    QRectF full;      // the whole screen
    QRectF available; // without panels and docks
};

// For a window with `bounds`: empty when it lies wholly inside the available
// area of some screen and need not move (never when `centre`, and never when
// there is no screen); else its new bounds. The nearest screen is the one whose
// available area's centre is nearest by horizontal plus vertical distance (the
// earlier screen on a tie). The window is pulled inside that area from the left
// and top first, then from the right and bottom (so a window larger than the
// area ends with its right and bottom edges on the area's); with `centre` it is
// then centred on the screen's full rectangle.
std::optional<QRectF> nearestDisplay(const QRectF &bounds, const QList<Screen> &screens, bool centre);

} // namespace ScreenPlacement
