/*
 * Turns the basic shape elements into outlines and hands them to RenderPath. Each painter first
 * calls startPainting, whose result supplies the style its geometry is read from and the matrix
 * its points go through. Points are mapped as they enter the path, so the finished outline no
 * longer carries the matrix and strokeScale passes its scale on separately. The point-list shapes
 * also charge their length to the context, because the document decides how long they are, while
 * the other shapes have outlines of bounded size.
 */
#include "svg/render/shapepainters.h"

#include "svg/render/fillstroke.h"
#include "svg/render/outline.h"
#include "svg/render/paintercontract.h"
#include "svg/style/svgnumber.h"

#include <QPainterPath>

#include <cmath>

namespace KorvantiSVGPevrin {

namespace {

double geometry(const StyleItem &style, QStringView name)
{
    return LookupDouble(style, name, 0);
}

// Builds a path of points mapped through m.
class MappedPath
{
public:
    explicit MappedPath(const Matrix &m) : m_m(m) {}
    void moveTo(double x, double y) { m_path.moveTo(map(x, y)); }
    void lineTo(double x, double y) { m_path.lineTo(map(x, y)); }
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y)
    {
        m_path.cubicTo(map(x1, y1), map(x2, y2), map(x, y));
    }
    const Outline &path() const { return m_path; }

private:
    QPointF map(double x, double y) const
    {
        // The parameters are copies that transformPoint overwrites in place, so the caller's
        // coordinates stay as they were.
        transformPoint(x, y, m_m);
        return {x, y};
    }
    // Held by reference, so the matrix must outlive the path; the painters pass the one in their
    // local PainterStart, declared before the path.
    const Matrix &m_m;
    Outline m_path;
};

void paintEllipse(QPainter &painter, const PainterStart &p, double cx, double cy, double rx, double ry,
                  const RenderContext &context)
{
    constexpr int segments = 128;
    constexpr double pi = 3.1415927;
    MappedPath path(p.m);
    path.moveTo(cx + rx * std::cos(0.0), cy + ry * std::sin(0.0));
    // The last of the 128 points would lie a hair past the start; closing the
    // figure reaches the start instead, without a joint that a stroke would
    // draw as a spike.
    for (int i = 1; i < segments; ++i) {
        // A full turn is 128 steps, so i = 32 gives half of pi and the point (cx, cy + ry). The
        // chords stay within about 0.03 percent of the radius from the true curve.
        const double angle = pi * (double(i) / (segments / 2));
        path.lineTo(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
    }
    RenderPath(painter, path.path(), p.style, strokeScale(p.m), true, true, true, context);
}

} // namespace

void render_rect(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const double x = geometry(p.style, u"x");
    const double y = geometry(p.style, u"y");
    const double width = geometry(p.style, u"width");
    const double height = geometry(p.style, u"height");
    double rx = geometry(p.style, u"rx");
    double ry = geometry(p.style, u"ry");
    // Written as a negated test so that a size that is not a number is turned away along with zero
    // and negative ones.
    if (!(width > 0 && height > 0))
        return;
    // A zero radius takes the value of the other one: rx 5 with ry 0 gives 5 and 5.
    if (rx > 0 && ry == 0)
        ry = rx;
    if (ry > 0 && rx == 0)
        rx = ry;
    // Limiting comes after the copying, so each radius is cut by its own side only. With width 20,
    // height 40, rx 15 and ry 0, ry becomes 15 first and rx is then cut to 10; the other order
    // would give 10 for both.
    rx = std::min(rx, width / 2);
    ry = std::min(ry, height / 2);
    const double l = x, t = y, r = x + width, b = y + height;
    MappedPath path(p.m);
    if (rx <= 0 && ry <= 0) {
        path.moveTo(l, t);
        path.lineTo(l, b);
        path.lineTo(r, b);
        path.lineTo(r, t);
    } else {
        // Each control point lies k times the radius from its end of the arc toward the corner:
        // with rx 10 the first one is at r - 4.48, between r - 10 and r.
        constexpr double k = 0.5522847498307936;
        path.moveTo(l + rx, t);
        path.lineTo(r - rx, t);
        path.cubicTo(r - rx + k * rx, t, r, t + ry - k * ry, r, t + ry);
        path.lineTo(r, b - ry);
        path.cubicTo(r, b - ry + k * ry, r - rx + k * rx, b, r - rx, b);
        path.lineTo(l + rx, b);
        path.cubicTo(l + rx - k * rx, b, l, b - ry + k * ry, l, b - ry);
        path.lineTo(l, t + ry);
        // Ends on the very point the path started from, so closing the figure adds no visible
        // edge.
        path.cubicTo(l, t + ry - k * ry, l + rx - k * rx, t, l + rx, t);
    }
    RenderPath(painter, path.path(), p.style, strokeScale(p.m), true, true, true, context);
}

void render_circle(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                   const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const double r = geometry(p.style, u"r");
    if (r > 0)
        paintEllipse(painter, p, geometry(p.style, u"cx"), geometry(p.style, u"cy"), r, r, context);
}

void render_ellipse(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                    const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const double rx = geometry(p.style, u"rx");
    const double ry = geometry(p.style, u"ry");
    if (rx > 0 && ry > 0)
        paintEllipse(painter, p, geometry(p.style, u"cx"), geometry(p.style, u"cy"), rx, ry, context);
}

void render_line(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    MappedPath path(p.m);
    path.moveTo(geometry(p.style, u"x1"), geometry(p.style, u"y1"));
    path.lineTo(geometry(p.style, u"x2"), geometry(p.style, u"y2"));
    RenderPath(painter, path.path(), p.style, strokeScale(p.m), false, false, true, context);
}

QPointF pointFromPiece(QStringView piece, bool &ok)
{
    // Exactly one comma makes a point: "10,20" passes, while "10" and "1,2,3" clear ok and return
    // (0, 0), which the caller must not use.
    const qsizetype comma = piece.indexOf(QLatin1Char(','));
    ok = comma >= 0 && piece.indexOf(QLatin1Char(','), comma + 1) < 0;
    if (!ok)
        return {};
    return {leadingNumber(piece.left(comma)), leadingNumber(piece.mid(comma + 1))};
}

namespace {

// The pieces of a points text: pairs joined by a comma, separated by single
// blanks (a line break or a tab counts as a blank).
QList<QStringView> pointPieces(const QString &points)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    // Runs one step past the end so that the last piece is cut by the same branch; the size test
    // comes first and keeps points[i] in range. Two blanks in a row yield an empty piece, and an
    // empty text yields one.
    for (qsizetype i = 0; i <= points.size(); ++i) {
        if (i == points.size() || points[i].isSpace()) {
            // The pieces are views into the text, so the caller has to keep its string alive while
            // it uses them.
            pieces.append(QStringView(points).mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Adds the pieces that are points to the path, the first as its start;
// false when no piece is a point.
bool addPoints(MappedPath &path, const QList<QStringView> &pieces)
{
    bool started = false;
    for (QStringView piece : pieces) {
        bool ok = false;
        const QPointF point = pointFromPiece(piece, ok);
        // A skipped piece leaves no gap: "0,0 x 5,5" draws one line from (0, 0) to (5, 5).
        if (!ok)
            continue;
        if (started) {
            path.lineTo(point.x(), point.y());
        } else {
            path.moveTo(point.x(), point.y());
            started = true;
        }
    }
    return started;
}

} // namespace

void render_polyline(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                     const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const QString points = LookupString(p.style, u"points");
    const QList<QStringView> pieces = pointPieces(points);
    if (pieces.size() < 2)
        return;
    // Charged before any point is parsed or mapped, so a list that is too long throws early.
    // Skipped pieces count too, which makes this an upper bound on the points added.
    context.countSegments(pieces.size());
    MappedPath path(p.m);
    if (addPoints(path, pieces))
        RenderPath(painter, path.path(), p.style, strokeScale(p.m), false, true, true, context);
}

void render_polygon(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                    const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const QString points = LookupString(p.style, u"points");
    const QList<QStringView> pieces = pointPieces(points);
    // There is no minimum here: an empty text is charged as one piece, then addPoints finds no
    // point and nothing is painted.
    context.countSegments(pieces.size());
    MappedPath path(p.m);
    if (addPoints(path, pieces))
        RenderPath(painter, path.path(), p.style, strokeScale(p.m), true, true, true, context);
}

} // namespace KorvantiSVGPevrin
