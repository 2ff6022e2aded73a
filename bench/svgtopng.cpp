// Renders one SVG file to a PNG file with the program's own SVG renderer, for
// checking it against other renderers:
//   svgtopng <input.svg> <output.png> [<width> <height>]
// Without a size the picture is as large as the document's view box. It also
// prints how closely the picture's coverage matches QtSvg's rendering of the
// same file. Without arguments it renders a built-in sample document and
// prints that comparison only, writing nothing.
#include "svg/korvantisvg.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

const char *const kSample = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 120">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" style="stop-color:#1e90ff"/>
      <stop offset="1" style="stop-color:#ff69b4"/>
    </linearGradient>
    <style>.outline { stroke: #222; stroke-width: 4 }</style>
  </defs>
  <rect x="10" y="10" width="180" height="40" rx="8" fill="url(#sky)"/>
  <circle cx="40" cy="85" r="25" fill="gold" class="outline"/>
  <ellipse cx="100" cy="85" rx="30" ry="18" fill="rgb(60,179,113)"/>
  <g transform="translate(150 85) rotate(30)">
    <polygon points="-20,-15 20,-15 0,20" fill="#a52a2a"/>
  </g>
  <path d="M120 20 a 15 15 0 1 0 30 0 a 15 15 0 1 0 -30 0z" fill="white" fill-opacity="0.6"/>
  <polyline points="10,115 60,100 110,115" fill="none" stroke="navy" stroke-width="3"/>
</svg>)svg";

QImage qtsvgPicture(const QByteArray &svg, QSize size)
{
    QSvgRenderer renderer(svg);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Intersection over union of the pixels at least half covered, and the mean
// difference of the alpha channels (0 to 255).
void compare(const QImage &ours, const QImage &reference)
{
    long long intersection = 0, unionCount = 0, difference = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const int a = qAlpha(ours.pixel(x, y));
            const int b = qAlpha(reference.pixel(x, y));
            intersection += a >= 128 && b >= 128;
            unionCount += a >= 128 || b >= 128;
            difference += std::abs(a - b);
        }
    }
    std::printf("size=%dx%d coverage_iou=%.4f mean_alpha_difference=%.2f\n", ours.width(), ours.height(),
                unionCount ? double(intersection) / double(unionCount) : 1.0,
                double(difference) / double(ours.width() * ours.height()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        const QString sample = QString::fromUtf8(kSample);
        const QImage ours = KorvantiSVG::ToPicture(sample, -1, -1);
        if (ours.isNull()) {
            std::fprintf(stderr, "The sample document gave no picture.\n");
            return 1;
        }
        std::printf("usage: svgtopng <input.svg> <output.png> [<width> <height>]\n");
        std::printf("built-in sample against QtSvg: ");
        compare(ours, qtsvgPicture(sample.toUtf8(), ours.size()));
        return 0;
    }
    if (arguments.size() != 2 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: svgtopng <input.svg> <output.png> [<width> <height>]\n");
        return 2;
    }
    QFile input(arguments[0]);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s: %s\n", qPrintable(arguments[0]), qPrintable(input.errorString()));
        return 1;
    }
    const QByteArray bytes = input.readAll();
    const QString svg = QString::fromUtf8(bytes);
    QImage picture;
    if (arguments.size() == 4) {
        bool widthOk = false, heightOk = false;
        const int width = arguments[2].toInt(&widthOk);
        const int height = arguments[3].toInt(&heightOk);
        if (!widthOk || !heightOk || width < 1 || height < 1) {
            std::fprintf(stderr, "The width and height must be whole numbers of at least 1.\n");
            return 2;
        }
        picture = KorvantiSVG::Render(svg, width, height);
    } else {
        picture = KorvantiSVG::ToPicture(svg, -1, -1);
    }
    if (picture.isNull()) {
        std::fprintf(stderr, "The renderer gave no picture for %s.\n", qPrintable(arguments[0]));
        return 1;
    }
    if (!picture.save(arguments[1], "PNG")) {
        std::fprintf(stderr, "Cannot write %s.\n", qPrintable(arguments[1]));
        return 1;
    }
    std::printf("wrote %s; against QtSvg: ", qPrintable(arguments[1]));
    compare(picture, qtsvgPicture(bytes, picture.size()));
    return 0;
}
