#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

// What the main window's sidebar looks like apart from its rows: its colour
// and the pictures its rows are painted with.
namespace SidebarLook {

// The sidebar's colour, behind the list, its rows and the head above it.
QColor background();

// The rows' pictures by name, drawn at scale 1: "close", "file", "heading",
// "home" (the last three with a "Selected" twin for the highlighted row),
// "chevronDown", "chevronRight", and "pin" and "pinSet" (the pin on its
// marked square).
QHash<QString, QImage> icons();

} // namespace SidebarLook
