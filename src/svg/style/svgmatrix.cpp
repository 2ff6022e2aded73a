/*
 * Builds the elementary SVG matrices, combines them and maps whole-number points. The builders
 * return affine matrices, with last row 0 0 1; matrixMultiply chains them, and matrixAdjugate
 * serves for mapping back. Element 3r + c holds row r, column c, and every index below relies on
 * that layout.
 */
#include "svg/style/svgmatrix.h"

#include "svg/style/svgnumber.h"

#include <cmath>

namespace KorvantiSVGPevrin {

Matrix identityMatrix()
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

Matrix matrix(double a, double b, double c, double d, double e, double f)
{
    return {a, c, e, b, d, f, 0, 0, 1};
}

Matrix translationMatrix(double tx, double ty)
{
    return {1, 0, tx, 0, 1, ty, 0, 0, 1};
}

Matrix scaleMatrix(double sx, double sy)
{
    return {sx, 0, 0, 0, sy, 0, 0, 0, 1};
}

// The constant is rounded, so 90 degrees gives a cosine of about -7e-7, not 0; exact comparisons
// on a rotated matrix can fail.
Matrix rotationMatrix(double angle)
{
    const double t = angle * kDegreesToRadians;
    const double c = std::cos(t);
    const double s = std::sin(t);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

Matrix skewXMatrix(double angle)
{
    return {1, std::tan(angle * kDegreesToRadians), 0, 0, 1, 0, 0, 0, 1};
}

Matrix skewYMatrix(double angle)
{
    return {1, 0, 0, std::tan(angle * kDegreesToRadians), 1, 0, 0, 0, 1};
}

Matrix matrixMultiply(const Matrix &a, const Matrix &b)
{
    Matrix result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            result[3 * r + c] = (a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c]) + a[3 * r + 2] * b[6 + c];
    }
    return result;
}

double matrixDeterminant2x2(double a, double b, double c, double d)
{
    return (a * d) - (b * c);
}

// The result lacks the division by the determinant, which the homogeneous divide makes up for:
// scaleMatrix(2, 4) gives the diagonal 4, 2, 8, and the point (2, 4) maps to (8/8, 8/8) = (1, 1).
Matrix matrixAdjugate(const Matrix &m)
{
    return {
        matrixDeterminant2x2(m[4], m[7], m[5], m[8]),
        matrixDeterminant2x2(m[7], m[1], m[8], m[2]),
        matrixDeterminant2x2(m[1], m[4], m[2], m[5]),
        matrixDeterminant2x2(m[5], m[8], m[3], m[6]),
        matrixDeterminant2x2(m[8], m[2], m[6], m[0]),
        matrixDeterminant2x2(m[2], m[5], m[0], m[3]),
        matrixDeterminant2x2(m[3], m[6], m[4], m[7]),
        matrixDeterminant2x2(m[6], m[0], m[7], m[1]),
        matrixDeterminant2x2(m[0], m[3], m[1], m[4]),
    };
}

void transformPoint(std::int64_t &x, std::int64_t &y, const Matrix &m)
{
    double rx = double(x);
    double ry = double(y);
    // The double arguments select the inline overload, so this does not call itself.
    transformPoint(rx, ry, m);
    x = truncateToInt64(rx);
    y = truncateToInt64(ry);
}

bool isTranslationMatrix(const Matrix &m)
{
    return m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1 && m[6] == 0 && m[7] == 0 && m[8] == 1;
}

} // namespace KorvantiSVGPevrin
