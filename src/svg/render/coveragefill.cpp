#include "svg/render/coveragefill.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace KorvantiSVGPevrin {

namespace {

// How far, in pixels of the picture, the control points of a piece of a
// curve may stand from its chord for the piece to be drawn straight.
constexpr double kFlatness = 0.25;
// Paths whose box in the picture holds more pixels than this are left to the
// painter, which needs no buffer of that size.
constexpr qint64 kMaxBoxPixels = qint64(1) << 22;

// A pixel's share of a colour: c * a / 255, rounded, for each byte of a
// premultiplied pixel at once (two bytes per multiplication).
inline QRgb byteMultiply(QRgb pixel, uint a)
{
    quint32 t = (pixel & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    quint32 u = ((pixel >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080);
    u &= 0xff00ff00;
    return t | u;
}

inline double toSixtyFourths(double v)
{
    // Adding and taking away 1.5 * 2^52 rounds to a whole number (half to
    // even) in two additions; far beyond the picture nothing rounds.
    constexpr double kRounder = 6755399441055744.0;
    return ((v * 64 + kRounder) - kRounder) * (1.0 / 64);
}

// floor() and ceil() of a coordinate that is not negative.
inline int floorOf(double v)
{
    return int(v);
}
inline int ceilOf(double v)
{
    const int whole = int(v);
    return whole < v ? whole + 1 : whole;
}

// The signed area of the path inside each pixel of a box of the picture. A
// segment adds, to the cells of each row it crosses, its share of that row's
// height weighted by how much of each cell lies right of it, with the sign of
// its direction; summed from the left along a row, the cells give each
// pixel's coverage times the winding number. Each row has two cells more
// than the box is wide, where segments on its right edge land.
class CoverageBox
{
public:
    CoverageBox(int left, int top, int width, int height)
        : m_left(left), m_top(top), m_width(width), m_height(height), m_stride(width + 2), m_cells(cells())
    {
        m_cells.assign(size_t(m_stride) * size_t(height), 0.0f);
    }

    // A segment in picture coordinates, its ends held to a 64th of a pixel
    // (toSixtyFourths), as the painter's rasterizer holds them, so that both
    // give thin lines the same weight. What lies left or right of the box
    // counts as lying on its edge, so coverage inside stays exact.
    void line(double x0, double y0, double x1, double y1)
    {
        x0 -= m_left;
        x1 -= m_left;
        y0 -= m_top;
        y1 -= m_top;
        if (y0 == y1)
            return;
        const double width = m_width;
        if (x0 >= 0 && x0 < width && x1 >= 0 && x1 < width && y0 >= 0 && y0 < m_height && y1 >= 0 && y1 < m_height) {
            // Most segments of an arc in a small picture start and end in one
            // pixel: the part of it right of the segment's middle.
            const int column = int(x0);
            const int row = int(y0);
            if (column == int(x1) && row == int(y1)) {
                const double d = y1 - y0;
                const double middle = 0.5 * (x0 + x1) - column;
                float *cell = &m_cells[size_t(row) * size_t(m_stride) + size_t(column)];
                cell[0] += float(d - d * middle);
                cell[1] += float(d * middle);
                return;
            }
        }
        if (x0 >= 0 && x0 <= width && x1 >= 0 && x1 <= width) {
            inside(x0, y0, x1, y1);
            return;
        }
        // Cut where the segment crosses either side of the box.
        double cuts[4] = {0, 0, 0, 1};
        int count = 1;
        for (const double side : {0.0, width}) {
            if ((x0 < side) != (x1 < side)) {
                const double t = (side - x0) / (x1 - x0);
                if (t > 0 && t < 1)
                    cuts[count++] = t;
            }
        }
        std::sort(cuts + 1, cuts + count);
        cuts[count] = 1;
        auto clampX = [width](double x) { return std::clamp(x, 0.0, width); };
        for (int i = 0; i < count; ++i) {
            const double ta = cuts[i];
            const double tb = cuts[i + 1];
            const double xa = ta == 0 ? x0 : x0 + (x1 - x0) * ta;
            const double xb = tb == 1 ? x1 : x0 + (x1 - x0) * tb;
            const double ya = ta == 0 ? y0 : y0 + (y1 - y0) * ta;
            const double yb = tb == 1 ? y1 : y0 + (y1 - y0) * tb;
            inside(clampX(xa), ya, clampX(xb), yb);
        }
    }

    // Blends `premultiplied` into the picture with each pixel's coverage
    // (non-zero winding: the winding's size, at most one).
    void blendInto(QImage &image, QRgb premultiplied) const
    {
        for (int y = 0; y < m_height; ++y) {
            const float *row = &m_cells[size_t(y) * size_t(m_stride)];
            auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(m_top + y)) + m_left;
            float sum = 0;
            for (int x = 0; x < m_width; ++x) {
                sum += row[x];
                const float coverage = std::abs(sum);
                // Less than half a level of 255 is nothing; the pixel keeps
                // its colour.
                if (coverage < 0.5f / 255)
                    continue;
                const uint alpha = coverage >= 1.0f - 0.5f / 255 ? 255 : uint(coverage * 255.0f + 0.5f);
                const QRgb source = alpha == 255 ? premultiplied : byteMultiply(premultiplied, alpha);
                const uint sourceAlpha = qAlpha(source);
                pixels[x] = sourceAlpha == 255 ? source : source + byteMultiply(pixels[x], 255 - sourceAlpha);
            }
        }
    }

private:
    // A segment whose x lies within 0 and the box's width.
    void inside(double x0, double y0, double x1, double y1)
    {
        double direction = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            direction = -1;
        }
        if (y1 <= 0 || y0 >= m_height)
            return;
        const double dxdy = (x1 - x0) / (y1 - y0);
        double x = x0;
        if (y0 < 0) {
            x -= y0 * dxdy;
            y0 = 0;
        }
        const int last = y1 >= m_height ? m_height : ceilOf(y1);
        for (int y = int(y0); y < last; ++y) {
            const double dy = std::min(double(y + 1), y1) - std::max(double(y), y0);
            const double xNext = x + dxdy * dy;
            const double d = dy * direction;
            const double left = std::min(x, xNext);
            const double right = std::max(x, xNext);
            float *row = &m_cells[size_t(y) * size_t(m_stride)];
            const int leftCell = floorOf(left);
            const double leftFloor = leftCell;
            const int rightCell = ceilOf(right);
            const double rightCeil = rightCell;
            if (rightCell <= leftCell + 1) {
                // Within one cell: the part of it right of the segment's middle.
                const double middle = 0.5 * (x + xNext) - leftFloor;
                row[leftCell] += float(d - d * middle);
                row[leftCell + 1] += float(d * middle);
            } else {
                const double slope = 1 / (right - left);
                const double leftPart = left - leftFloor;
                const double firstArea = 0.5 * slope * (1 - leftPart) * (1 - leftPart);
                const double rightPart = right - rightCeil + 1;
                const double lastArea = 0.5 * slope * rightPart * rightPart;
                row[leftCell] += float(d * firstArea);
                if (rightCell == leftCell + 2) {
                    row[leftCell + 1] += float(d * (1 - firstArea - lastArea));
                } else {
                    const double secondArea = slope * (1.5 - leftPart);
                    row[leftCell + 1] += float(d * (secondArea - firstArea));
                    for (int cell = leftCell + 2; cell < rightCell - 1; ++cell)
                        row[cell] += float(d * slope);
                    const double beforeLast = secondArea + (rightCell - leftCell - 3) * slope;
                    row[rightCell - 1] += float(d * (1 - beforeLast - lastArea));
                }
                row[rightCell] += float(d * lastArea);
            }
            x = xNext;
        }
    }

    // The cells of the last fill on this thread, kept for the next one.
    static std::vector<float> &cells()
    {
        thread_local std::vector<float> kept;
        return kept;
    }

    int m_left, m_top, m_width, m_height, m_stride;
    std::vector<float> &m_cells;
};

// Cuts the cubic curve from `p1` into straight pieces and hands each piece's
// end to `lineTo`: halves are split off while the control points stand
// farther from the chord than `threshold` allows, nine times at most, the way
// the painter's own rasterizer cuts curves, so that both fill the same shape.
template<typename LineTo>
void flattenCurve(const QPointF &p1, const QPointF &p2, const QPointF &p3, const QPointF &p4, double threshold,
                  const LineTo &lineTo)
{
    struct Curve
    {
        QPointF a, b, c, d;
    };
    Curve curves[10];
    int levels[10];
    curves[0] = {p1, p2, p3, p4};
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Curve &curve = curves[top];
        const double dx = curve.d.x() - curve.a.x();
        const double dy = curve.d.y() - curve.a.y();
        double length = std::abs(dx) + std::abs(dy);
        double distance;
        if (length > 1) {
            distance = std::abs(dx * (curve.a.y() - curve.b.y()) - dy * (curve.a.x() - curve.b.x()))
                + std::abs(dx * (curve.a.y() - curve.c.y()) - dy * (curve.a.x() - curve.c.x()));
        } else {
            distance = std::abs(curve.a.x() - curve.b.x()) + std::abs(curve.a.y() - curve.b.y())
                + std::abs(curve.a.x() - curve.c.x()) + std::abs(curve.a.y() - curve.c.y());
            length = 1;
        }
        if (distance < threshold * length || levels[top] == 0) {
            lineTo(curve.d);
            --top;
            continue;
        }
        // The first half goes on top, to be cut first.
        const QPointF ab = (curve.a + curve.b) / 2;
        const QPointF bc = (curve.b + curve.c) / 2;
        const QPointF cd = (curve.c + curve.d) / 2;
        const QPointF abc = (ab + bc) / 2;
        const QPointF bcd = (bc + cd) / 2;
        const QPointF middle = (abc + bcd) / 2;
        const Curve first{curve.a, ab, abc, middle};
        curve = {middle, bcd, cd, curve.d};
        curves[top + 1] = first;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

// The points of the last fill on this thread in the picture, kept for the next.
std::vector<QPointF> &mappedPoints()
{
    thread_local std::vector<QPointF> kept;
    return kept;
}

// Whether the painter's path holds the point: finite and not beyond 1e128.
inline bool isUsable(const QPointF &p)
{
    return std::abs(p.x()) < 1e128 && std::abs(p.y()) < 1e128;
}

// The painter's picture when this fill may paint into it directly.
QImage *directTarget(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    if (!painter.isActive() || !device || device->devType() != QInternal::Image || !painter.paintEngine()
        || painter.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0
        || !painter.testRenderHint(QPainter::Antialiasing) || painter.deviceTransform().type() > QTransform::TxShear)
        return nullptr;
    return image;
}

} // namespace

bool fillWithCoverage(QPainter &painter, const Outline &path, const QColor &colour)
{
    QImage *image = directTarget(painter);
    if (!image || !colour.isValid())
        return false;
    if (path.isEmpty() || colour.alpha() == 0)
        return true;

    const QTransform t = painter.deviceTransform();
    auto map = [&t](const QPointF &p) {
        return QPointF(toSixtyFourths(t.m11() * p.x() + t.m21() * p.y() + t.dx()),
                       toSixtyFourths(t.m12() * p.x() + t.m22() * p.y() + t.dy()));
    };
    const std::vector<QPointF> &source = path.points();
    // Every point in the picture, and the box of them all (control points
    // included).
    std::vector<QPointF> &mapped = mappedPoints();
    mapped.resize(source.size());
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    bool allUsable = true;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (!isUsable(source[i])) {
            allUsable = false;
            continue;
        }
        const QPointF p = map(source[i]);
        mapped[i] = p;
        if (first) {
            minX = maxX = p.x();
            minY = maxY = p.y();
            first = false;
        } else {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    if (first)
        return true;
    const double left = std::max(0.0, std::floor(minX));
    const double top = std::max(0.0, std::floor(minY));
    const double right = std::min(double(image->width()), std::ceil(maxX));
    const double bottom = std::min(double(image->height()), std::ceil(maxY));
    if (right <= left || bottom <= top)
        return true;
    if ((right - left) * (bottom - top) > double(kMaxBoxPixels))
        return false;

    CoverageBox box(int(left), int(top), int(right - left), int(bottom - top));
    // Curves are cut in the path's own coordinates, as finely as the
    // painter cuts them for this transform.
    const double scale = std::sqrt(std::abs(t.determinant()));
    const double threshold = scale > 0 ? kFlatness / scale : kFlatness;
    QPointF start;          // of the figure, in the picture
    QPointF current;        // in the picture
    QPointF currentSource;  // in the path's coordinates
    auto lineTo = [&](const QPointF &to, const QPointF &mappedTo) {
        box.line(current.x(), current.y(), mappedTo.x(), mappedTo.y());
        current = mappedTo;
        currentSource = to;
    };
    auto curveTo = [&](const QPointF &c1, const QPointF &c2, const QPointF &end) {
        flattenCurve(currentSource, c1, c2, end, threshold, [&](const QPointF &to) {
            const QPointF mappedTo = map(to);
            box.line(current.x(), current.y(), mappedTo.x(), mappedTo.y());
            current = mappedTo;
        });
        currentSource = end;
    };
    // Calls with a point the painter's path cannot hold are left out, as
    // that path leaves them out.
    auto usable = [allUsable](const QPointF &point) { return allUsable || isUsable(point); };
    const QPointF *p = source.data();
    const QPointF *m = mapped.data();
    for (const Outline::Kind kind : path.kinds()) {
        switch (kind) {
        case Outline::Kind::Move:
            if (usable(p[0])) {
                // Filling closes every figure.
                box.line(current.x(), current.y(), start.x(), start.y());
                start = current = m[0];
                currentSource = p[0];
            }
            p += 1;
            m += 1;
            break;
        case Outline::Kind::Line:
            if (usable(p[0]))
                lineTo(p[0], m[0]);
            p += 1;
            m += 1;
            break;
        case Outline::Kind::Quad:
            // As a cubic curve, the way the painter's path holds it.
            if (usable(p[0]) && usable(p[1]))
                curveTo((currentSource + 2 * p[0]) / 3, (p[1] + 2 * p[0]) / 3, p[1]);
            p += 2;
            m += 2;
            break;
        case Outline::Kind::Cubic:
            if (usable(p[0]) && usable(p[1]) && usable(p[2]))
                curveTo(p[0], p[1], p[2]);
            p += 3;
            m += 3;
            break;
        }
    }
    box.line(current.x(), current.y(), start.x(), start.y());
    box.blendInto(*image, qPremultiply(colour.rgba()));
    return true;
}

} // namespace KorvantiSVGPevrin
