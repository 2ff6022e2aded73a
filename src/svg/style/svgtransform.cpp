/*
 * Parses a transform list by finding one pair of parentheses after another. The text before an
 * opening parenthesis is cleaned by trimmedName and compared by named; the text inside goes
 * through argumentNumbers, whose count selects the form of the item. Recognised items are
 * multiplied into a running product, and the others leave it as it was.
 */
#include "svg/style/svgtransform.h"

#include "svg/style/svgnumber.h"

#include <QList>

namespace KorvantiSVGPevrin {

namespace {

bool isSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',');
}

// The numbers of an item: commas, blanks, tabs and line breaks all separate,
// and separators at either end or in a row give no empty numbers.
QList<double> argumentNumbers(QStringView arguments)
{
    QList<double> numbers;
    qsizetype i = 0;
    const qsizetype n = arguments.size();
    while (i < n) {
        while (i < n && isSeparator(arguments[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !isSeparator(arguments[i]))
            ++i;
        // A piece counts as an argument even when it is no number: "45deg" gives 45 and "abc"
        // gives 0.
        numbers.append(leadingNumber(arguments.mid(start, i - start)));
    }
    return numbers;
}

// The name is cut from just after the previous item, so in "scale(2), rotate(45)" the second
// arrives as ", rotate" and would match nothing untrimmed.
QStringView trimmedName(QStringView name)
{
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && isSeparator(name[start]))
        ++start;
    while (end > start && isSeparator(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

bool named(QStringView name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

// For "translate(10 20) scale(2)" the product is T x S: the point (3, 4) is first scaled to (6, 8)
// and then moved to (16, 28).
Matrix buildTransformationMatrix(QStringView text)
{
    Matrix product = identityMatrix();
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('('), position);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
        // An item without its closing parenthesis ends the reading; the product of the items
        // before it is still returned.
        if (close < 0)
            break;
        const QStringView name = trimmedName(text.mid(position, open - position));
        const QList<double> n = argumentNumbers(text.mid(open + 1, close - open - 1));
        const qsizetype count = n.size();

        if (named(name, "matrix")) {
            if (count == 6)
                product = matrixMultiply(product, matrix(n[0], n[1], n[2], n[3], n[4], n[5]));
        } else if (named(name, "rotate")) {
            if (count == 1) {
                product = matrixMultiply(product, rotationMatrix(n[0]));
            } else if (count == 3) {
                // Rotation about the point (n[1], n[2]): the rightmost factor acts first and moves
                // that point to the origin, the rotation leaves it there, and the leftmost factor
                // moves it back. Swapping the two translations would turn about another point.
                product = matrixMultiply(product, translationMatrix(n[1], n[2]));
                product = matrixMultiply(product, rotationMatrix(n[0]));
                product = matrixMultiply(product, translationMatrix(-n[1], -n[2]));
            }
        } else if (named(name, "scale")) {
            // Surplus numbers are ignored here, unlike for matrix and rotate; a single number
            // scales both axes.
            if (count >= 2)
                product = matrixMultiply(product, scaleMatrix(n[0], n[1]));
            else if (count == 1)
                product = matrixMultiply(product, scaleMatrix(n[0], n[0]));
        } else if (named(name, "skewx")) {
            if (count >= 1)
                product = matrixMultiply(product, skewXMatrix(n[0]));
        } else if (named(name, "skewy")) {
            if (count >= 1)
                product = matrixMultiply(product, skewYMatrix(n[0]));
        } else if (named(name, "translate")) {
            if (count >= 2)
                product = matrixMultiply(product, translationMatrix(n[0], n[1]));
            else if (count == 1)
                product = matrixMultiply(product, translationMatrix(n[0], 0));
        }
        // Moves on after skipped items too, so the loop always ends.
        position = close + 1;
    }
    return product;
}

} // namespace KorvantiSVGPevrin
