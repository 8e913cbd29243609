#include "geodesy/angles.h"

#include <cmath>

namespace geodesy {

// std::trunc rather than a cast to an integer type: the cast is undefined for
// NaN, infinities and magnitudes beyond the integer's range, all of which can
// reach here from a damaged vertex.
DmsAngle DegreesToDms(double v) {
  DmsAngle angle{};
  angle.degrees = std::trunc(v);
  angle.minutes = std::trunc((v - angle.degrees) * 60.0);
  angle.seconds = (v + (angle.minutes / -60.0 - angle.degrees)) * 3600.0;
  return angle;
}

double DmsToDegrees(DmsAngle angle) {
  return (angle.minutes / 60.0 + angle.degrees) + angle.seconds / 3600.0;
}

}  // namespace geodesy
