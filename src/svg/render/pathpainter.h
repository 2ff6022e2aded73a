#pragma once

#include "svg/render/outline.h"
#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

#include <QList>
#include <QPainterPath>
#include <QStringView>

#include <vector>

class QPainter;

namespace KorvantiSVGPevrin {

// Paints a "path" element: its path data ("d") becomes one path, every point
// mapped through the element matrix, filled and stroked by its style. The
// path starts at the "x" and "y" of the parent style item (a use reference's
// position). Raises SVGException 2 "Expected path command: " plus the token
// where a number stands in place of a command, and a RuntimeException when the
// data ends in the middle of a segment.
void render_path(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context);

// One token of path data: a command character or a number text, with the
// number it reads as and whether it is a number as a whole.
struct PathToken
{
    QStringView text;
    double value = 0;
    bool numeric = false;
};

// Splits path data into tokens: each command character on its own, numbers
// split at blanks, line breaks, commas, a "-" that is no exponent sign and a
// second decimal point. The views point into `data`.
std::vector<PathToken> tokenizePathData(QStringView data);

// Interprets path data into `path`, starting at (startX, startY) in the
// element's own coordinates; `closed` tells whether the data ended with z.
void buildPath(QStringView data, const Matrix &m, double startX, double startY, Outline &path, bool &closed,
               RenderContext &context);
// The same path as a QPainterPath, appended to `path`.
void buildPath(QStringView data, const Matrix &m, double startX, double startY, QPainterPath &path,
               bool &closed, RenderContext &context);

// The angle in whole degrees, 0 to 359, by which the direction of u turns
// toward increasing angles to reach the direction of v.
double angleBetweenVectors(double ux, double uy, double vx, double vy);

} // namespace KorvantiSVGPevrin
