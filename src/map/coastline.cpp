#include "map/coastline.h"

#include <charconv>
#include <string_view>

#include "map/page_assets.h"

namespace maps {
namespace {

std::vector<std::vector<CoastPoint>> ReadCoastlines() {
  std::vector<std::vector<CoastPoint>> lines;
  std::string_view text = CoastlineText();
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<CoastPoint> points;
    std::int32_t values[2] = {0, 0};
    std::int32_t at[2] = {0, 0};
    int which = 0;
    const char* p = line.data();
    const char* stop = line.data() + line.size();
    while (p < stop) {
      auto r = std::from_chars(p, stop, values[which]);
      if (r.ec != std::errc()) break;
      at[which] += values[which];
      if (which == 1) points.push_back({at[0], at[1]});
      which = 1 - which;
      p = r.ptr;
      while (p < stop && *p == ' ') ++p;
    }
    if (points.size() >= 2) lines.push_back(std::move(points));
  }
  return lines;
}

}  // namespace

const std::vector<std::vector<CoastPoint>>& Coastlines() {
  static const std::vector<std::vector<CoastPoint>> lines = ReadCoastlines();
  return lines;
}

}  // namespace maps
