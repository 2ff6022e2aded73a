#pragma once

#include <QColor>
#include <QHash>
#include <QString>

// Colour texts of SVG documents as colours. Every colour built here is opaque
// unless an opacity gives it transparency; results are always valid QColors.
namespace KorvantiSVGPevrin {

// A colour keyword of SVG 1.1 (letter case and surrounding blanks ignored), the
// form "rgb(r, g, b)" (values truncated and clamped to 0..255; anything but
// exactly three values gives opaque black) or a hexadecimal colour. Never fails.
QColor determineColor(const QString &text);

// "#rrggbb", "rrggbb", "#rgb" or "rgb"; any other text gives opaque black.
QColor colorFromHex(QStringView text);

// The colour of a gradient stop from its style text ("stop-color:...;
// stop-opacity:..."); blanks are ignored and a later declaration wins.
QColor DetermineStopColor(const QString &styleText);

// The alpha of a colour drawn with the given opacity: the transparency is
// (1 - opacity) x 255 truncated toward zero, clamped to 0..255 (NaN counts as
// opaque), and returned as Qt's alpha (255 opaque).
int alphaFromOpacity(double opacity);

// The 147 colour keywords of SVG 1.1, lower case, each an opaque colour.
const QHash<QString, QRgb> &colorTable();

} // namespace KorvantiSVGPevrin
