#include "svg/style/svgnumber.h"

#include <cmath>
#include <charconv>
#include <string>
#include <limits>

namespace KorvantiSVGPevrin {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The length of the number at the start of `text` (0 when there is none), with
// `digits` telling whether it holds a digit at all.
qsizetype numberLength(QStringView text, qsizetype start, bool &digits)
{
    qsizetype i = start;
    const qsizetype n = text.size();
    digits = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    while (i < n && isDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent counts only when at least one digit follows it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i - start;
}

// from_chars, unlike strtod, ignores the process locale (Qt sets it from the
// environment, and a German locale would read "1.5" as 1).
double convert(QStringView text, qsizetype start, qsizetype length)
{
    if (text[start] == QLatin1Char('+')) {
        ++start;
        --length;
    }
    char buffer[64];
    std::string large;
    char *chars = buffer;
    if (length >= qsizetype(sizeof buffer)) {
        large.resize(size_t(length));
        chars = large.data();
    }
    for (qsizetype i = 0; i < length; ++i)
        chars[i] = char(text[start + i].unicode());
    double value = 0;
    const auto result = std::from_chars(chars, chars + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large in magnitude gives the largest double; too small gives 0.
        bool tiny = false;
        for (qsizetype i = 0; i < length; ++i) {
            if (chars[i] == 'e' || chars[i] == 'E') {
                tiny = i + 1 < length && chars[i + 1] == '-';
                break;
            }
        }
        if (tiny)
            return 0.0;
        return chars[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    bool digits = false;
    const qsizetype length = numberLength(text, start, digits);
    return length > 0 ? convert(text, start, length) : 0.0;
}

bool isNumeric(QStringView text)
{
    bool digits = false;
    return !text.isEmpty() && numberLength(text, 0, digits) == text.size();
}

int truncateToInt(double value, int low, int high)
{
    if (std::isnan(value))
        value = 0;
    value = std::trunc(value);
    if (value < low)
        return low;
    if (value > high)
        return high;
    return int(value);
}

std::int64_t truncateToInt64(double value)
{
    // Beyond 2^62 the whole-number form of a point is meaningless anyway; the
    // bound keeps the conversion defined.
    constexpr double limit = 4611686018427387904.0;
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value < -limit)
        return -std::int64_t(limit);
    if (value > limit)
        return std::int64_t(limit);
    return std::int64_t(value);
}

} // namespace KorvantiSVGPevrin
