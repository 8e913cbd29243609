#include "map/map_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace maps {

double DegreesOf(std::string_view digits) {
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::int32_t FixedDegrees(std::string_view digits) {
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  std::int64_t units = 0;
  std::size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  for (char c : whole) units = units * 10 + (c - '0');
  std::string_view fraction = point == std::string_view::npos
                                  ? std::string_view{}
                                  : digits.substr(point + 1);
  for (std::size_t i = 0; i < 7; ++i) {
    units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  if (fraction.size() > 7 && fraction[7] >= '5') ++units;
  return static_cast<std::int32_t>(negative ? -units : units);
}

std::string FixedDecimals(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string HemisphereDegrees(double value, int decimals, bool latitude) {
  const char* hemisphere =
      latitude ? (value < 0 ? "S" : "N") : (value < 0 ? "W" : "E");
  return FixedDecimals(std::fabs(value), decimals) + "\u00B0" + hemisphere;
}

}  // namespace maps
