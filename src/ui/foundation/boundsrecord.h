#pragma once

#include <QRect>
#include <QString>

#include <optional>

// The bounds a window (or a container) remembers under its settings name: the
// settings key "windowPosition" + name holds the compact JSON record
// {"isMaximized":…,"left":…,"top":…,"width":…,"height":…}. Nothing is
// remembered for an empty name or while the setting "rememberWindowPosition"
// is off.
namespace BoundsRecord {

struct Record
{
    QRect bounds;
    bool maximized = false;
};

// Whether bounds are remembered under `settingsName`.
bool remembered(const QString &settingsName);

// The stored record; empty when there is none, or when it is not one this
// program writes (a hand-edited record counts as absent rather than placing
// the window at 0, 0, 0 x 0).
std::optional<Record> read(const QString &settingsName);

// Writes the record, when bounds are remembered under `settingsName`.
void write(const QString &settingsName, const Record &record);

// Where `bounds` go to show on the screen nearest to them, or with `centre`
// in the middle of that screen; empty when they stay as they are (see
// ScreenPlacement::nearestDisplay).
std::optional<QRect> nearestDisplay(const QRect &bounds, bool centre);

} // namespace BoundsRecord
