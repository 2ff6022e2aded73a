#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// How the renderer reads numbers out of the texts of an SVG document, and how
// it turns reals into whole numbers without letting NaN, infinities or values
// out of range reach an integer conversion.
namespace KorvantiSVGPevrin {

// The leading-number reading: blanks in front are skipped, then an optional
// sign, digits with an optional decimal point and fraction, and an optional
// exponent are read; reading stops at the first character that does not fit.
// A text that does not begin with a number reads as 0. The result is always
// finite: an exponent beyond the range of a double gives the largest double.
double leadingNumber(QStringView text);

// The leading-number reading of a text and, in the same pass, whether the
// text is one number and nothing else.
double readNumber(QStringView text, bool &whole);

// Whether the whole text is one number (optional sign, digits with an optional
// decimal point, optional exponent), with nothing before or after it.
bool isNumeric(QStringView text);

// A real truncated toward zero and clamped into [low, high]; NaN gives 0
// clamped into the range.
int truncateToInt(double value, int low, int high);
std::int64_t truncateToInt64(double value);

} // namespace KorvantiSVGPevrin
