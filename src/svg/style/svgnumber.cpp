#include "svg/style/svgnumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace KorvantiSVGPevrin {

namespace {

inline bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// The general conversion of the number text [start, end), for numbers with
// an exponent or more than fifteen significant digits. from_chars, unlike
// strtod, ignores the process locale (Qt sets it from the environment, and a
// German locale would read "1.5" as 1).
double convertSlowly(const QChar *chars, qsizetype start, qsizetype end)
{
    if (chars[start] == QLatin1Char('+'))
        ++start;
    const qsizetype length = end - start;
    std::string text(size_t(length), '\0');
    for (qsizetype i = 0; i < length; ++i)
        text[size_t(i)] = char(chars[start + i].unicode());
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large in magnitude gives the largest double; too small gives 0.
        const size_t exponent = text.find_first_of("eE");
        if (exponent != std::string::npos && exponent + 1 < text.size() && text[exponent + 1] == '-')
            return 0.0;
        return text[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

// Reads the number that starts at `start`; `end` receives the index after it
// (equal to start when there is none).
double scanNumber(const QChar *chars, qsizetype size, qsizetype start, qsizetype &end)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = start;
    bool negative = false;
    if (i < size && (chars[i] == QLatin1Char('-') || chars[i] == QLatin1Char('+')))
        negative = chars[i++] == QLatin1Char('-');
    // The digits make an integer that a double holds exactly while there are
    // at most fifteen of them; one division by an exact power of ten then
    // gives the correctly rounded value.
    std::int64_t mantissa = 0;
    int significant = 0;
    int decimals = 0;
    bool digits = false;
    while (i < size && isDigit(chars[i].unicode())) {
        const int digit = chars[i++].unicode() - '0';
        digits = true;
        if (mantissa != 0 || digit != 0) {
            mantissa = mantissa * 10 + digit;
            ++significant;
        }
        if (significant > 15)
            break;
    }
    if (significant <= 15 && i < size && chars[i] == QLatin1Char('.')) {
        ++i;
        while (i < size && isDigit(chars[i].unicode())) {
            const int digit = chars[i++].unicode() - '0';
            digits = true;
            ++decimals;
            if (mantissa != 0 || digit != 0) {
                mantissa = mantissa * 10 + digit;
                ++significant;
            }
            if (significant > 15 || decimals > 15)
                break;
        }
    }
    const bool simple = significant <= 15 && decimals <= 15;
    if (!simple) {
        // Too many digits for the quick way: find the end and convert it all.
        while (i < size && isDigit(chars[i].unicode()))
            ++i;
        if (i < size && chars[i] == QLatin1Char('.')) {
            ++i;
            while (i < size && isDigit(chars[i].unicode()))
                ++i;
        }
    }
    if (!digits) {
        end = start;
        return 0.0;
    }
    // An exponent counts only when at least one digit follows it.
    bool exponent = false;
    if (i < size && (chars[i] == QLatin1Char('e') || chars[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < size && (chars[j] == QLatin1Char('-') || chars[j] == QLatin1Char('+')))
            ++j;
        if (j < size && isDigit(chars[j].unicode())) {
            while (j < size && isDigit(chars[j].unicode()))
                ++j;
            i = j;
            exponent = true;
        }
    }
    end = i;
    if (!simple || exponent)
        return convertSlowly(chars, start, end);
    const double value = double(mantissa) / powers[decimals];
    return negative ? -value : value;
}

} // namespace

double readNumber(QStringView text, bool &whole)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = start;
    const double value = scanNumber(text.data(), text.size(), start, end);
    whole = start == 0 && end > 0 && end == text.size();
    return value;
}

double leadingNumber(QStringView text)
{
    bool whole = false;
    return readNumber(text, whole);
}

bool isNumeric(QStringView text)
{
    bool whole = false;
    readNumber(text, whole);
    return whole;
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
