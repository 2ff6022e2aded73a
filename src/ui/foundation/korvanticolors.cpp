#include "ui/foundation/korvanticolors.h"

#include <algorithm>
#include <cmath>

namespace KorvantiColors {
namespace {

enum class Component { Saturation, Value };

// Qt refuses HSV components outside 0..1 and returns an invalid colour, which
// paints black; a large percentage therefore stops at the end of the range.
QColor shifted(const QColor &colour, Component component, double delta)
{
    float hue = 0, saturation = 0, value = 0, alpha = 1;
    colour.toHsv().getHsvF(&hue, &saturation, &value, &alpha);
    if (hue < 0)
        hue = 0; // greys have no hue in Qt; the HSV model calls it 0
    if (component == Component::Saturation)
        saturation = float(std::clamp(double(saturation) + delta, 0.0, 1.0));
    else
        value = float(std::clamp(double(value) + delta, 0.0, 1.0));
    // A colour is four whole bytes. Qt keeps finer channels, which the next
    // operation on the result would read: the section header's border, the
    // sidebar blue saturated again, would come out 003B73, not 003A73.
    const QColor result = QColor::fromHsvF(hue, saturation, value, alpha);
    return QColor(result.red(), result.green(), result.blue(), result.alpha());
}

} // namespace

int alphaFromTransparency(int transparency)
{
    return 255 - std::clamp(transparency, 0, 255);
}

int transparencyFromAlpha(int alpha)
{
    return 255 - std::clamp(alpha, 0, 255);
}

QColor fromValue(quint32 value)
{
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF),
                  alphaFromTransparency(int(value >> 24)));
}

quint32 toValue(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return (quint32(transparencyFromAlpha(rgb.alpha())) << 24) | (quint32(rgb.red()) << 16)
           | (quint32(rgb.green()) << 8) | quint32(rgb.blue());
}

QColor Darken(const QColor &colour, double percent)
{
    return shifted(colour, Component::Value, -percent / 100.0);
}

QColor Lighten(const QColor &colour, double percent)
{
    return shifted(colour, Component::Value, percent / 100.0);
}

QColor Desaturate(const QColor &colour, double percent)
{
    return shifted(colour, Component::Saturation, -percent / 100.0);
}

QColor Saturate(const QColor &colour, double percent)
{
    return shifted(colour, Component::Saturation, percent / 100.0);
}

double GetBrightness(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return (299 * rgb.red() + 587 * rgb.green() + 114 * rgb.blue()) / 1000.0;
}

bool IsDark(const QColor &colour)
{
    return GetBrightness(colour) < 128;
}

namespace {

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor ComplementReadable(const QColor &colour)
{
    return IsDark(colour) ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QColor SetAlphaChannel(const QColor &colour, int transparency)
{
    QColor result = colour.toRgb();
    result.setAlpha(alphaFromTransparency(transparency));
    return result;
}

} // namespace KorvantiColors
