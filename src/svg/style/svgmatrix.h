#pragma once

#include <array>
#include <cstdint>

// The renderer's 3x3 matrices: nine reals row by row, applied to the column
// vector (x, y, 1) with the translation in elements 2 and 5. In A x B, B acts on
// a point first. Every function returns a new matrix and changes none it gets.
namespace KorvantiSVGPevrin {

using Matrix = std::array<double, 9>;

// Degrees become radians by this factor, the decimal as written rather than
// pi/180: pictures of existing documents depend on the exact value.
inline constexpr double kDegreesToRadians = 0.0174533;

Matrix identityMatrix();
// The SVG form matrix(a, b, c, d, e, f), stored as [a c e; b d f; 0 0 1].
Matrix matrix(double a, double b, double c, double d, double e, double f);
Matrix translationMatrix(double tx, double ty);
Matrix scaleMatrix(double sx, double sy);
// Angles in degrees, converted with kDegreesToRadians and not reduced.
Matrix rotationMatrix(double angle);
Matrix skewXMatrix(double angle);
Matrix skewYMatrix(double angle);

// A x B, each element summed as (a0 b0 + a1 b1) + a2 b2.
Matrix matrixMultiply(const Matrix &a, const Matrix &b);
// a d - b c.
double matrixDeterminant2x2(double a, double b, double c, double d);
// The transposed matrix of cofactors: M x adj(M) = det(M) I, so it stands in
// for the inverse wherever a homogeneous divide follows. Never divides.
Matrix matrixAdjugate(const Matrix &m);

// Maps the point through m with the homogeneous divide; both new coordinates
// are computed from the old ones.
inline void transformPoint(double &x, double &y, const Matrix &m)
{
    const double w = (m[6] * x + m[7] * y) + m[8];
    const double nx = ((m[0] * x + m[1] * y) + m[2]) / w;
    const double ny = ((m[3] * x + m[4] * y) + m[5]) / w;
    x = nx;
    y = ny;
}
// The same with whole numbers: each result is truncated toward zero (clamped,
// with NaN giving 0, so no value is undefined).
void transformPoint(std::int64_t &x, std::int64_t &y, const Matrix &m);

// True when the linear part is the identity and the projective row is 0 0 1
// (exact comparisons); the translation is not looked at.
bool isTranslationMatrix(const Matrix &m);

} // namespace KorvantiSVGPevrin
