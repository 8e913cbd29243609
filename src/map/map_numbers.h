// Numbers as the maps read and write them. A track file gives each vertex
// as digits (MapVertex): an optional minus, digits, an optional point and
// digits. The maps write numbers with a fixed count of decimals.
#ifndef ROAD2TRK_MAP_MAP_NUMBERS_H_
#define ROAD2TRK_MAP_MAP_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace maps {

// The digits of a vertex's latitude or longitude as degrees: the nearest
// double.
double DegreesOf(std::string_view digits);

// The same digits in 1e-7 degree (the track files' last digit); digits
// beyond the seventh decimal round half away from zero.
std::int32_t FixedDegrees(std::string_view digits);

// `value` with `decimals` digits after the point ("35.5800000", "-0.40",
// "1200"), rounded as the C library's "%.*f" rounds: to the nearest of the
// double's exact value.
std::string FixedDecimals(double value, int decimals);

// A latitude or longitude, its size with `decimals` digits and its
// hemisphere: "35.58°N", "139.00°E", "0.50°S".
std::string HemisphereDegrees(double value, int decimals, bool latitude);

}  // namespace maps

#endif  // ROAD2TRK_MAP_MAP_NUMBERS_H_
