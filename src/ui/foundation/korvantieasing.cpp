/*
 * Turns a time fraction t into a value on the way from s to e, keeping nothing between calls. The
 * In and Out functions scale a factor by e - s and add s, so a falling range, with e below s,
 * needs no case of its own. Each Out factor is its In factor turned round, 1 - in(1 - t), so a
 * change to one must be carried over to the other. The InOut functions hand their pair to inOut.
 */
#include "ui/foundation/korvantieasing.h"

#include <cmath>

namespace KorvantiEasing {
namespace {

constexpr double h = 1.5707963267948966; // pi / 2

using Curve = double (*)(double, double, double);

// The first half follows the In curve to the midpoint at double speed, the
// second half the Out curve from there.
double inOut(Curve in, Curve out, double s, double e, double t)
{
    // Both halves meet at m: t = 0.5 still takes the In curve, at 2t = 1, and t = 0.75 takes the
    // Out curve at 2 * 0.75 - 1 = 0.5.
    const double m = s + (e - s) / 2;
    if (t <= 0.5)
        return in(s, m, 2 * t);
    return out(m, e, 2 * t - 1);
}

double bounce(double u)
{
    if (u < 0.3636)
        return 7.5625 * u * u;
    if (u < 0.7272) {
        const double w = u - 0.5454;
        return 7.5625 * w * w + 0.75;
    }
    if (u < 0.909) {
        const double w = u - 0.8181;
        return 7.5625 * w * w + 0.9375;
    }
    // This piece has to end on 1: at u = 1 the squared term is 0.015625, which 0.984375 completes.
    const double w = u - 2.625 / 2.75;
    return 7.5625 * w * w + 0.984375;
}

} // namespace

double easeLinear(double s, double e, double t)
{
    // Weighting both ends gives exactly s at t = 0 and exactly e at t = 1.
    return s * (1 - t) + e * t;
}

double easeQuadIn(double s, double e, double t)
{
    return (e - s) * t * t + s;
}

double easeQuadOut(double s, double e, double t)
{
    return -(e - s) * t * (t - 2) + s;
}

double easeQuadInOut(double s, double e, double t)
{
    return inOut(easeQuadIn, easeQuadOut, s, e, t);
}

double easeCubicIn(double s, double e, double t)
{
    return (e - s) * std::pow(t, 3) + s;
}

double easeCubicOut(double s, double e, double t)
{
    return (e - s) * ((t - 1) * std::pow(t - 1, 2) + 1) + s;
}

double easeCubicInOut(double s, double e, double t)
{
    return inOut(easeCubicIn, easeCubicOut, s, e, t);
}

double easeQuartIn(double s, double e, double t)
{
    return (e - s) * std::pow(t, 4) + s;
}

double easeQuartOut(double s, double e, double t)
{
    return (e - s) * (1 - (t - 1) * std::pow(t - 1, 3)) + s;
}

double easeQuartInOut(double s, double e, double t)
{
    return inOut(easeQuartIn, easeQuartOut, s, e, t);
}

double easeQuintIn(double s, double e, double t)
{
    return (e - s) * std::pow(t, 5) + s;
}

double easeQuintOut(double s, double e, double t)
{
    return (e - s) * (std::pow(t - 1, 5) + 1) + s;
}

double easeQuintInOut(double s, double e, double t)
{
    return inOut(easeQuintIn, easeQuintOut, s, e, t);
}

double easeSineIn(double s, double e, double t)
{
    return (e - s) * (1 + std::sin(h * t - h)) + s;
}

double easeSineOut(double s, double e, double t)
{
    return (e - s) * std::sin(h * t) + s;
}

double easeSineInOut(double s, double e, double t)
{
    return inOut(easeSineIn, easeSineOut, s, e, t);
}

double easeExpoIn(double s, double e, double t)
{
    return (e - s) * std::pow(2, 10 * (t - 1)) + s;
}

double easeExpoOut(double s, double e, double t)
{
    return (e - s) * (1 - std::pow(2, -10 * t)) + s;
}

double easeExpoInOut(double s, double e, double t)
{
    return inOut(easeExpoIn, easeExpoOut, s, e, t);
}

double easeCircIn(double s, double e, double t)
{
    return -(e - s) * (std::sqrt(1 - t * t) - 1) + s;
}

double easeCircOut(double s, double e, double t)
{
    return (e - s) * std::sqrt(1 - std::pow(t - 1, 2)) + s;
}

double easeCircInOut(double s, double e, double t)
{
    return inOut(easeCircIn, easeCircOut, s, e, t);
}

// At t = 1 (In) and t = 0 (Out) the formulas divide by zero where their sine
// factor is zero too; the curves' limits there are the end and the start.
double easeElasticIn(double s, double e, double t)
{
    if (t == 1)
        return e;
    // 0.04 is 1 / 25 and cancels the 25 in the sine near t = 1, so the factor approaches 1 and
    // joins the returned e without a jump.
    return (e - s) * ((0.04 * t / (t - 1)) * std::sin(25 * (t - 1))) + s;
}

double easeElasticOut(double s, double e, double t)
{
    if (t == 0)
        return s;
    return (e - s) * ((0.04 - 0.04 / t) * std::sin(25 * t) + 1) + s;
}

double easeElasticInOut(double s, double e, double t)
{
    return inOut(easeElasticIn, easeElasticOut, s, e, t);
}

double easeBackIn(double s, double e, double t)
{
    // The bracket is negative below about t = 0.63, so the value first backs away from e: t = 0.5
    // gives 0.25 * (1.35079 - 1.70158), about -0.088.
    return (e - s) * (t * t * (2.70158 * t - 1.70158)) + s;
}

double easeBackOut(double s, double e, double t)
{
    return (e - s) * (std::pow(t - 1, 2) * (2.70158 * (t - 1) + 1.70158) + 1) + s;
}

double easeBackInOut(double s, double e, double t)
{
    return inOut(easeBackIn, easeBackOut, s, e, t);
}

double easeBounceIn(double s, double e, double t)
{
    return (e - s) * (1 - bounce(1 - t)) + s;
}

double easeBounceOut(double s, double e, double t)
{
    return (e - s) * bounce(t) + s;
}

double easeBounceInOut(double s, double e, double t)
{
    return inOut(easeBounceIn, easeBounceOut, s, e, t);
}

} // namespace KorvantiEasing
