#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>

// The four looks of the splitter bar. Each renderer draws the whole bar into a
// new picture of the paint buffer's size, in device pixels, so its one-pixel
// lines stay one device pixel wide at any scale factor. Pixels a look leaves
// transparent let the splitter's host show through. Renderers keep nothing
// between calls.
namespace SplitterLooks {

// The values of the splitter's Style.
enum Style : int { Plain = 0, OSX = 1, BlueOffice = 2, Linux = 3 };

// What a renderer reads of the splitter.
struct Canvas
{
    QSize pixels;   // the paint buffer: the control's size times the scale, truncated
    QSizeF points;  // the control's size, for its orientation
    qreal scale = 1;
    bool isMouseDown = false; // the Blue Office look turns orange while pressed
    QColor darkBevel;         // the system's shadow and highlight edges
    QColor lightBevel;
};

// The grey bar with a grip of three dark-and-light line pairs and dark ends;
// wholly opaque.
QImage DrawPlain(const Canvas &canvas);

// Three dark grip lines, two device pixels per point apart, on a transparent
// bar.
QImage DrawLinux(const Canvas &canvas);

// A grey gradient with three grooves and a bevelled border.
QImage DrawOSX(const Canvas &canvas);

// A light blue gradient (orange while pressed) with two dots and a bevelled
// border.
QImage DrawBlueOffice(const Canvas &canvas);

// The look for a Style value; a null picture for a value that names none.
QImage draw(int style, const Canvas &canvas);

// Fills `picture` with lines of a blend from `nearColor` at the top (or left)
// edge to `farColor` one line past the bottom (or right) edge, each channel
// truncated; along the height when `alongHeight`, else along the width.
void DrawGradient(QImage &picture, const QColor &farColor, const QColor &nearColor, bool alongHeight);

} // namespace SplitterLooks
