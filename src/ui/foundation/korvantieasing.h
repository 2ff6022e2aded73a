#pragma once

// The animator's easing curves. Each maps a fraction t of an animation's time
// to a value from start s to end e; t is not limited to 0..1, and the Back and
// Elastic curves leave the range between s and e on purpose.
namespace KorvantiEasing {

double easeLinear(double s, double e, double t);
double easeQuadIn(double s, double e, double t);
double easeQuadOut(double s, double e, double t);
double easeQuadInOut(double s, double e, double t);
double easeCubicIn(double s, double e, double t);
double easeCubicOut(double s, double e, double t);
double easeCubicInOut(double s, double e, double t);
double easeQuartIn(double s, double e, double t);
double easeQuartOut(double s, double e, double t);
double easeQuartInOut(double s, double e, double t);
double easeQuintIn(double s, double e, double t);
double easeQuintOut(double s, double e, double t);
double easeQuintInOut(double s, double e, double t);
double easeSineIn(double s, double e, double t);
double easeSineOut(double s, double e, double t);
double easeSineInOut(double s, double e, double t);
double easeExpoIn(double s, double e, double t);
double easeExpoOut(double s, double e, double t);
double easeExpoInOut(double s, double e, double t);
double easeCircIn(double s, double e, double t);
double easeCircOut(double s, double e, double t);
double easeCircInOut(double s, double e, double t);
double easeElasticIn(double s, double e, double t);
double easeElasticOut(double s, double e, double t);
double easeElasticInOut(double s, double e, double t);
double easeBackIn(double s, double e, double t);
double easeBackOut(double s, double e, double t);
double easeBackInOut(double s, double e, double t);
double easeBounceIn(double s, double e, double t);
double easeBounceOut(double s, double e, double t);
double easeBounceInOut(double s, double e, double t);

} // namespace KorvantiEasing
