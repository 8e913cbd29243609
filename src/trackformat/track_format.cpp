#include "trackformat/track_format.h"

namespace trackformat {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number of the form ParseVertexLine takes, right-aligned in `field`.
// Gives its digits and compares it with `limit` degrees: true when its
// magnitude is below the limit, or equal to it and `limitIncluded`.
bool ReadNumber(std::string_view field, std::string_view& digits, bool& inRange,
                int limit, bool limitIncluded) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  digits = field.substr(i);
  if (i < field.size() && field[i] == '-') ++i;
  std::size_t integerStart = i;
  int integer = 0;
  while (i < field.size() && IsDigit(field[i])) {
    if (integer < 1000) integer = integer * 10 + (field[i] - '0');
    ++i;
  }
  std::size_t integerDigits = i - integerStart;
  if (integerDigits == 0) return false;
  if (integerDigits > 1 && field[integerStart] == '0') return false;
  bool fractionZero = true;
  if (i < field.size() && field[i] == '.') {
    ++i;
    std::size_t fractionStart = i;
    while (i < field.size() && IsDigit(field[i])) {
      if (field[i] != '0') fractionZero = false;
      ++i;
    }
    if (i == fractionStart) return false;
  }
  if (i != field.size()) return false;
  inRange = integer < limit || (integer == limit && fractionZero &&
                                (limitIncluded || digits[0] == '-'));
  return true;
}

}  // namespace

bool ParseTitleLine(std::string_view line, std::string_view& title) {
  if (!line.starts_with(TitleMark)) return false;
  title = line.substr(TitleMark.size());
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  return true;
}

std::optional<long> TitleRoadNumber(std::string_view title) {
  const std::size_t mark = title.rfind(RoadNumberMark);
  if (mark == std::string_view::npos ||
      title.size() - mark !=
          RoadNumberMark.size() + static_cast<std::size_t>(RoadNumberDigits)) {
    return std::nullopt;
  }
  long number = 0;
  for (char c : title.substr(mark + RoadNumberMark.size())) {
    if (!IsDigit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

VertexCheck ParseVertexLine(std::string_view line, VertexText& vertex) {
  if (line.size() != VertexTextBytes || !line.starts_with(LatitudeMark) ||
      line.substr(LongitudeMarkStart, LongitudeMark.size()) != LongitudeMark) {
    return VertexCheck::Malformed;
  }
  bool latitudeInRange = false;
  bool longitudeInRange = false;
  if (!ReadNumber(line.substr(LatitudeStart, LatitudeColumns), vertex.latitude,
                  latitudeInRange, 90, true) ||
      !ReadNumber(line.substr(LongitudeStart, LongitudeColumns),
                  vertex.longitude, longitudeInRange, 180, false)) {
    return VertexCheck::Malformed;
  }
  return latitudeInRange && longitudeInRange ? VertexCheck::Valid
                                             : VertexCheck::OutOfRange;
}

}  // namespace trackformat
