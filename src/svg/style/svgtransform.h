#pragma once

#include "svg/style/svgmatrix.h"

#include <QStringView>

namespace KorvantiSVGPevrin {

// Turns an SVG transform list ("translate(10 20) rotate(45)") into one matrix,
// each item multiplied onto the right of the running product so that the last
// item acts on a point first. Items may be separated by blanks, commas or
// nothing; unknown names, wrong argument counts and anything after the last
// item are skipped. Never fails: the empty text gives the identity.
Matrix buildTransformationMatrix(QStringView text);

} // namespace KorvantiSVGPevrin
