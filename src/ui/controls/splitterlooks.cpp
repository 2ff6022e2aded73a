#include "ui/controls/splitterlooks.h"

#include <QPainter>

#include <cmath>
#include <initializer_list>

namespace SplitterLooks {
namespace {

const QColor Grey(230, 230, 230);
const QColor BorderDark(114, 117, 121);
const QColor BorderLight(235, 235, 235);

// Every mark lands on whole device pixels: a fractional coordinate is taken
// down to the pixel it falls in, and nothing is smoothed.
int whole(double v)
{
    return int(std::floor(v));
}

QImage newPicture(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

class Pixels
{
public:
    explicit Pixels(QImage &picture)
        : m_painter(&picture)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // A one-pixel line from (x, y0) to (x, y1), both ends included.
    void vline(double x, double y0, double y1, const QColor &colour)
    {
        m_painter.fillRect(QRect(whole(x), whole(y0), 1, whole(y1) - whole(y0) + 1), colour);
    }

    void hline(double y, double x0, double x1, const QColor &colour)
    {
        m_painter.fillRect(QRect(whole(x0), whole(y), whole(x1) - whole(x0) + 1, 1), colour);
    }

    void rect(double x, double y, double w, double h, const QColor &colour)
    {
        m_painter.fillRect(QRect(QPoint(whole(x), whole(y)), QPoint(whole(x + w) - 1, whole(y + h) - 1)), colour);
    }

    // Draws `picture` at its own size; its transparent pixels leave ours.
    void image(double x, double y, const QImage &picture) { m_painter.drawImage(QPoint(whole(x), whole(y)), picture); }

private:
    QPainter m_painter;
};

// Lines running the whole length of a grip: upright ones at the given x
// positions, lying ones at the given y positions.
void gripLines(QImage &grip, bool upright, std::initializer_list<double> at, const QColor &colour)
{
    Pixels pixels(grip);
    for (double position : at) {
        if (upright)
            pixels.vline(position, 0, grip.height(), colour);
        else
            pixels.hline(position, 0, grip.width(), colour);
    }
}

// The grip one pixel right of the centre (not lower), cut off by the bar's
// edges.
void placeGrip(QImage &bar, const QImage &grip)
{
    Pixels(bar).image(bar.width() / 2.0 - grip.width() / 2.0 + 1, bar.height() / 2.0 - grip.height() / 2.0, grip);
}

bool upright(const Canvas &canvas)
{
    return canvas.points.width() < canvas.points.height();
}

QSize gripSize(double width, double height, qreal scale)
{
    return QSize(int(width * scale), int(height * scale));
}

// The light line one pixel per point inside the near edge, over dark lines on
// both edges (the far one falls just past the last pixel).
void bevelBorder(QImage &bar, bool isUpright, qreal s)
{
    Pixels pixels(bar);
    const int w = bar.width(), h = bar.height();
    if (isUpright) {
        pixels.vline(0, 0, h, BorderDark);
        pixels.vline(w, 0, h, BorderDark);
        pixels.vline(s, 0, h, BorderLight);
    } else {
        pixels.hline(0, 0, w, BorderDark);
        pixels.hline(h, 0, w, BorderDark);
        pixels.hline(s, 0, w, BorderLight);
    }
}

// The two gradient looks share everything but their colours and grips.
QImage gradientBar(const Canvas &canvas, const QColor &farColor, const QColor &nearColor, const QImage &grip)
{
    QImage bar = newPicture(canvas.pixels);
    bar.fill(Grey);
    const bool isUpright = upright(canvas);
    DrawGradient(bar, farColor, nearColor, !isUpright);
    placeGrip(bar, grip);
    bevelBorder(bar, isUpright, canvas.scale);
    return bar;
}

} // namespace

void DrawGradient(QImage &picture, const QColor &farColor, const QColor &nearColor, bool alongHeight)
{
    const double extent = alongHeight ? picture.height() : picture.width();
    if (extent <= 0)
        return;
    Pixels pixels(picture);
    const auto blend = [](int nearValue, int farValue, double k) { return int(nearValue * (1 - k) + farValue * k); };
    for (int n = int(extent); n >= 0; --n) {
        const double k = n / extent;
        const QColor colour(blend(nearColor.red(), farColor.red(), k), blend(nearColor.green(), farColor.green(), k),
                            blend(nearColor.blue(), farColor.blue(), k));
        if (alongHeight)
            pixels.hline(n, 0, picture.width(), colour);
        else
            pixels.vline(n, 0, picture.height(), colour);
    }
}

QImage DrawLinux(const Canvas &canvas)
{
    QImage bar = newPicture(canvas.pixels);
    const bool isUpright = upright(canvas);
    const qreal s = canvas.scale;
    QImage grip = newPicture(isUpright ? gripSize(5, 14, s) : gripSize(14, 5, s));
    gripLines(grip, isUpright, {0, 2 * s, 4 * s}, canvas.darkBevel);
    placeGrip(bar, grip);
    return bar;
}

QImage DrawPlain(const Canvas &canvas)
{
    QImage bar = newPicture(canvas.pixels);
    bar.fill(Grey);
    const bool isUpright = upright(canvas);
    const qreal s = canvas.scale;
    QImage grip = newPicture(gripSize(10, 10, s));
    gripLines(grip, isUpright, {1 * s, 4 * s, 7 * s}, canvas.darkBevel);
    gripLines(grip, isUpright, {2 * s, 5 * s, 8 * s}, canvas.lightBevel);
    placeGrip(bar, grip);

    // Dark ends: the outline's two other sides lie one pixel outside the bar.
    Pixels pixels(bar);
    const int w = bar.width(), h = bar.height();
    if (isUpright) {
        pixels.hline(0, 0, w - 1, canvas.darkBevel);
        pixels.hline(h - 1, 0, w - 1, canvas.darkBevel);
    } else {
        pixels.vline(0, 0, h - 1, canvas.darkBevel);
        pixels.vline(w - 1, 0, h - 1, canvas.darkBevel);
    }
    return bar;
}

QImage DrawOSX(const Canvas &canvas)
{
    const bool isUpright = upright(canvas);
    const qreal s = canvas.scale;
    QImage grip = newPicture(gripSize(10, 10, s));
    gripLines(grip, isUpright, {1 * s, 4 * s, 7 * s}, Qt::black);
    gripLines(grip, isUpright, {2 * s, 5 * s, 8 * s}, Qt::white);
    return gradientBar(canvas, QColor(143, 145, 145), QColor(202, 204, 204), grip);
}

QImage DrawBlueOffice(const Canvas &canvas)
{
    const bool isUpright = upright(canvas);
    const qreal s = canvas.scale;
    // Two dots, each a dark square with a white edge on its right (upright)
    // or bottom (lying) side.
    QImage grip = newPicture(isUpright ? gripSize(3, 9, s) : gripSize(9, 3, s));
    {
        Pixels pixels(grip);
        for (double dot : {0.0, 5 * s}) {
            if (isUpright) {
                pixels.rect(0, dot, 4 * s, 3 * s, Qt::black);
                pixels.rect(2 * s, dot + s, 2 * s, 2 * s, Qt::white);
            } else {
                pixels.rect(dot, 0, 3 * s, 4 * s, Qt::black);
                pixels.rect(dot + s, 2 * s, 2 * s, 2 * s, Qt::white);
            }
        }
    }
    if (canvas.isMouseDown)
        return gradientBar(canvas, QColor(255, 194, 119), QColor(255, 243, 202), grip);
    return gradientBar(canvas, QColor(200, 216, 237), QColor(230, 239, 249), grip);
}

QImage draw(int style, const Canvas &canvas)
{
    if (canvas.pixels.isEmpty())
        return QImage();
    switch (style) {
    case Plain:
        return DrawPlain(canvas);
    case OSX:
        return DrawOSX(canvas);
    case BlueOffice:
        return DrawBlueOffice(canvas);
    case Linux:
        return DrawLinux(canvas);
    default:
        return QImage();
    }
}

} // namespace SplitterLooks
