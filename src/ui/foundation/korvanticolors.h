#pragma once

#include <QColor>
#include <QtGlobal>

// The program's colour arithmetic. Colours are QColor throughout; only the
// 32-bit colour values of the program's own palette and the transparency bytes
// that callers pass count the other way round from Qt (0 opaque, 255 fully
// transparent). That conversion happens in alphaFromTransparency and nowhere
// else.
namespace KorvantiColors {

// The application palette as 32-bit values: 0xTTRRGGBB with TT the
// transparency byte (0 opaque).
inline constexpr quint32 DarkBlue = 0x033C73;  // window and container background
inline constexpr quint32 NearWhite = 0xF8F9FA; // text on dark
inline constexpr quint32 DarkGrey = 0x343A40;  // selected text
inline constexpr quint32 Green = 0x73A839;     // default button
inline constexpr quint32 Red = 0xC71C22;       // cancel button, unsaved marker

// Qt's alpha for a transparency byte (0 opaque, 255 fully transparent); values
// outside 0..255 are clamped.
int alphaFromTransparency(int transparency);

// The transparency byte of a Qt alpha.
int transparencyFromAlpha(int alpha);

// The colour of a 32-bit value 0xTTRRGGBB.
QColor fromValue(quint32 value);

// The 32-bit value 0xTTRRGGBB of a colour.
quint32 toValue(const QColor &colour);

// The colour with its HSV value lowered by percent / 100 (an absolute step);
// hue, saturation and alpha kept, the result limited to the valid range.
QColor Darken(const QColor &colour, double percent);

// The colour with its HSV value raised by percent / 100.
QColor Lighten(const QColor &colour, double percent);

// The colour with its HSV saturation lowered by percent / 100.
QColor Desaturate(const QColor &colour, double percent);

// The colour with its HSV saturation raised by percent / 100.
QColor Saturate(const QColor &colour, double percent);

// Perceived brightness, 0 to 255: (299 R + 587 G + 114 B) / 1000, alpha ignored.
double GetBrightness(const QColor &colour);

// True when the brightness is below 128.
bool IsDark(const QColor &colour);

// The contrast ratio of two opaque colours as accessibility guidelines
// measure it, from 1 (the same) to 21 (black and white): (L1 + 0.05) / (L2 +
// 0.05), L the relative luminance of the lighter and the darker colour. Text
// needs 4.5 against its background to be read by all.
double contrastRatio(const QColor &a, const QColor &b);

// Opaque white on a dark colour, else opaque black.
QColor ComplementReadable(const QColor &colour);

// The colour's red, green and blue with the given transparency byte (0 opaque,
// 255 fully transparent; clamped to that range).
QColor SetAlphaChannel(const QColor &colour, int transparency);

} // namespace KorvantiColors
