#include "export/coastline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "export/page_assets.h"

namespace trkexport {
namespace {

// A number of tenths of a pixel, as "12.3", "-0.4" or "7".
void AppendTenthsOfPixel(std::string& out, double pixels) {
  long tenths = std::lround(pixels * 10);
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, tenths / 10);
  out.append(digits, r.ptr);
  if (tenths % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
}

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

void AppendCoastlines(std::string& out, const MapView& view) {
  const GeoBox& box = view.view;
  std::string d;
  for (const std::vector<CoastPoint>& line : Coastlines()) {
    bool penDown = false;
    double lastX = 0;
    double lastY = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      double lon0 = line[i].longitude / 1000.0;
      double lat0 = line[i].latitude / 1000.0;
      double lon1 = line[i + 1].longitude / 1000.0;
      double lat1 = line[i + 1].latitude / 1000.0;
      // An edge wholly beside the frame is left out; the clip path trims
      // the others.
      if (std::max(lon0, lon1) < box.west || std::min(lon0, lon1) > box.east ||
          std::max(lat0, lat1) < box.south ||
          std::min(lat0, lat1) > box.north) {
        penDown = false;
        continue;
      }
      if (!penDown) {
        lastX = view.X(lon0);
        lastY = view.Y(lat0);
        d += 'M';
        AppendTenthsOfPixel(d, lastX);
        d += ',';
        AppendTenthsOfPixel(d, lastY);
        penDown = true;
      }
      double x = view.X(lon1);
      double y = view.Y(lat1);
      bool last = i + 2 == line.size();
      if (last || std::fabs(x - lastX) >= 0.5 || std::fabs(y - lastY) >= 0.5) {
        d += 'L';
        AppendTenthsOfPixel(d, x);
        d += ',';
        AppendTenthsOfPixel(d, y);
        lastX = x;
        lastY = y;
      }
    }
  }
  if (d.empty()) return;
  out += "<clipPath id=\"frame\"><rect x=\"";
  AppendTenthsOfPixel(out, view.left);
  out += "\" y=\"";
  AppendTenthsOfPixel(out, view.top);
  out += "\" width=\"";
  AppendTenthsOfPixel(out, view.width);
  out += "\" height=\"";
  AppendTenthsOfPixel(out, view.height);
  out +=
      "\"/></clipPath>\n<path class=\"coastline\" clip-path=\"url(#frame)\" "
      "fill=\"none\" stroke=\"";
  out += CoastlineColour;
  out += "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" d=\"";
  out += d;
  out += "\"/>\n";
}

}  // namespace trkexport
