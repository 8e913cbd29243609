#include "map/svg_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "map/coastline.h"
#include "map/map_numbers.h"
#include "map/page_assets.h"
#include "map/road_colour.h"
#include "map/text_measure.h"
#include "markup/markup_text.h"

namespace maps {
namespace {

// A number of tenths, as "12.3", "-0.4" or "7".
void AppendTenthsOf(std::string& out, long tenths) {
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

void AppendTenths(std::string& out, double pixels) {
  AppendTenthsOf(out, std::lround(pixels * 10));
}

// The coastlines in the view's frame: a path of the lines that reach into
// the frame, clipped to it, a point left out when it lies within half a
// pixel of the last one drawn. Nothing when no line reaches into the frame.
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
        AppendTenths(d, lastX);
        d += ',';
        AppendTenths(d, lastY);
        penDown = true;
      }
      double x = view.X(lon1);
      double y = view.Y(lat1);
      if (i + 2 == line.size() || std::fabs(x - lastX) >= 0.5 ||
          std::fabs(y - lastY) >= 0.5) {
        d += 'L';
        AppendTenths(d, x);
        d += ',';
        AppendTenths(d, y);
        lastX = x;
        lastY = y;
      }
    }
  }
  if (d.empty()) return;
  out += "<clipPath id=\"frame\"><rect x=\"";
  AppendTenths(out, view.left);
  out += "\" y=\"";
  AppendTenths(out, view.top);
  out += "\" width=\"";
  AppendTenths(out, view.width);
  out += "\" height=\"";
  AppendTenths(out, view.height);
  out +=
      "\"/></clipPath>\n<path class=\"coastline\" clip-path=\"url(#frame)\" "
      "fill=\"none\" stroke=\"";
  out += CoastlineColour;
  out += "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" d=\"";
  out += d;
  out += "\"/>\n";
}

// Decimals that show every multiple of `step` exactly.
int DecimalsOf(double step) {
  int decimals = 0;
  double scaled = step;
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9) {
    scaled *= 10;
    ++decimals;
  }
  return decimals;
}

// A graticule step that gives at most about ten lines over `span`.
double GraticuleStep(double span) {
  static constexpr double Steps[] = {0.001, 0.002, 0.005, 0.01, 0.02,
                                     0.05,  0.1,   0.2,   0.5,  1,
                                     2,     5,     10,    15,   30};
  for (double step : Steps) {
    if (span / step <= 10) return step;
  }
  return 30;
}

// A length of 1, 2 or 5 times a power of ten, not above `most`.
double NiceLength(double most) {
  double power = std::pow(10.0, std::floor(std::log10(most)));
  for (double m : {5.0, 2.0, 1.0}) {
    if (m * power <= most) return m * power;
  }
  return power;
}

}  // namespace

void SvgMapWriter::BeginDocument() {
  const MapView& v = view_;
  std::string& b = out_.Buffer();
  std::string w = FixedDecimals(v.pictureWidth, 0);
  std::string h = FixedDecimals(v.pictureHeight, 0);
  b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  b += MapAttribution;
  b += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
       w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // Where the picture lies: the frame's box in degrees and in pixels.
  b += "<metadata><road2trk:view xmlns:road2trk=\"urn:road2trk:map:1\" "
       "south=\"" +
       FixedDecimals(v.view.south, 7) + "\" north=\"" +
       FixedDecimals(v.view.north, 7) + "\" west=\"" +
       FixedDecimals(v.view.west, 7) + "\" east=\"" +
       FixedDecimals(v.view.east, 7) + "\" x=\"" + FixedDecimals(v.left, 3) +
       "\" y=\"" + FixedDecimals(v.top, 3) + "\" width=\"" +
       FixedDecimals(v.width, 3) + "\" height=\"" + FixedDecimals(v.height, 3) +
       "\"/></metadata>\n";
  b += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // The graticule, lines inside the frame, labels outside it.
  double step = GraticuleStep(
      std::max(v.view.north - v.view.south, v.view.east - v.view.west));
  int decimals = DecimalsOf(step);
  std::string lines;
  std::string labels;
  // At most about ten lines a way (the view spans no more than 180 by 360
  // degrees); the count is held all the same.
  int drawn = 0;
  for (auto i = static_cast<long>(std::ceil(v.view.south / step));
       static_cast<double>(i) * step <= v.view.north && drawn < 40;
       ++i, ++drawn) {
    double latitude = static_cast<double>(i) * step;
    double y = v.Y(latitude);
    lines += "<path d=\"M";
    AppendTenths(lines, v.left);
    lines += ',';
    AppendTenths(lines, y);
    lines += 'H';
    AppendTenths(lines, v.left + v.width);
    lines += "\"/>\n";
    labels += "<text x=\"";
    AppendTenths(labels, v.left - 4);
    labels += "\" y=\"";
    AppendTenths(labels, y + 4);
    labels += "\" text-anchor=\"end\">" +
              HemisphereDegrees(latitude, decimals, true) + "</text>\n";
  }
  drawn = 0;
  for (auto i = static_cast<long>(std::ceil(v.view.west / step));
       static_cast<double>(i) * step <= v.view.east && drawn < 40;
       ++i, ++drawn) {
    double longitude = static_cast<double>(i) * step;
    double x = v.X(longitude);
    lines += "<path d=\"M";
    AppendTenths(lines, x);
    lines += ',';
    AppendTenths(lines, v.top);
    lines += 'V';
    AppendTenths(lines, v.top + v.height);
    lines += "\"/>\n";
    labels += "<text x=\"";
    AppendTenths(labels, x);
    labels += "\" y=\"";
    AppendTenths(labels, v.top + v.height + 16);
    labels += "\" text-anchor=\"middle\">" +
              HemisphereDegrees(longitude, decimals, false) + "</text>\n";
  }
  b += "<g stroke=\"#d8d8d8\" stroke-width=\"1\" fill=\"none\">\n" + lines +
       "</g>\n";
  AppendCoastlines(b, v);
  b += "<g fill=\"#555555\" font-size=\"11\">\n" + labels + "</g>\n";
  b += "<g fill=\"none\" stroke-width=\"2.5\" stroke-linecap=\"round\" "
       "stroke-linejoin=\"round\">\n";
  out_.Spill();
}

void SvgMapWriter::BeginTrack(std::string_view name) {
  name_.assign(name);
  ++road_;
  std::string& b = out_.Buffer();
  roadColours_.push_back(colours_.Next(name));
  b += "<g stroke=\"";
  b += roadColours_.back();
  b += "\"><title>";
  markup::AppendXmlText(b, name);
  b += "</title><path vector-effect=\"non-scaling-stroke\" d=\"";
  penDown_ = false;
  runPoints_ = 0;
  command_ = 0;
}

void SvgMapWriter::BeginSegment() { segmentBegins_ = true; }

void SvgMapWriter::AddVertex(const MapVertex& vertex) {
  double latitude = DegreesOf(vertex.latitude);
  double longitude = DegreesOf(vertex.longitude);
  if (view_.IsOutlier(latitude, longitude)) {
    EndRun();
    // One mark per place.
    outliers_.Add(road_, name_, latitude, longitude);
    return;
  }
  double x = view_.X(longitude);
  double y = view_.Y(latitude);
  bool begins = segmentBegins_;
  segmentBegins_ = false;
  std::string& b = out_.Buffer();
  if (penDown_) {
    double dx = x - lastX_;
    double dy = y - lastY_;
    // Within half a pixel of the last point drawn: left out, and a segment
    // that begins there goes on from that point.
    if (dx * dx + dy * dy < 0.25) return;
    if (begins) EndRun();
  }
  // The path's first point is absolute, every later one relative to the
  // point before, in whole tenths of a pixel: short numbers, no drift.
  long tx = std::lround(x * 10);
  long ty = std::lround(y * 10);
  if (command_ == 0) {
    b += 'M';
    command_ = 'M';
    AppendTenthsOf(b, tx);
    b += ',';
    AppendTenthsOf(b, ty);
  } else {
    if (!penDown_) {
      b += 'm';  // the points after it are lines, relative too
      command_ = 'm';
    } else if (command_ == 'M') {
      b += 'l';
      command_ = 'l';
    } else {
      b += ' ';
    }
    AppendTenthsOf(b, tx - penX_);
    b += ',';
    AppendTenthsOf(b, ty - penY_);
  }
  penX_ = tx;
  penY_ = ty;
  penDown_ = true;
  ++runPoints_;
  lastX_ = x;
  lastY_ = y;
  out_.Spill();
}

void SvgMapWriter::EndRun() {
  // A lone point is drawn as a dot: a line of no length with round caps.
  if (penDown_ && runPoints_ == 1) {
    out_.Buffer() += "h0";
    command_ = 'h';
  }
  penDown_ = false;
  runPoints_ = 0;
}

// The run stays open: the next segment may go on from where this one ends.
void SvgMapWriter::EndSegment() {}

void SvgMapWriter::EndTrack() {
  EndRun();
  out_.Write("\"/></g>\n");
}

void SvgMapWriter::WriteLegend() {
  const MapView& v = view_;
  std::size_t rows = v.legend.size() + (v.unlisted > 0 ? 1 : 0);
  if (rows == 0) return;
  std::string& b = out_.Buffer();
  b += "<g class=\"legend\" font-size=\"12\">\n";
  auto perColumn = static_cast<std::size_t>(v.legendRows);
  for (std::size_t i = 0; i < rows; ++i) {
    double x = v.legendColumns[i / perColumn];
    double middle = v.top + (static_cast<double>(i % perColumn) + 0.5) *
                                layout::LegendRowHeight;
    if (i == v.legend.size()) {
      b += "<text x=\"" + FixedDecimals(x, 1) + "\" y=\"" +
           FixedDecimals(middle + 4, 1) +
           "\" fill=\"#555555\" font-style=\"italic\">" +
           MoreRoadsText(v.unlisted) + "</text>\n";
      break;
    }
    const LegendEntry& e = v.legend[i];
    b += "<path d=\"M" + FixedDecimals(x, 1) + "," + FixedDecimals(middle, 1) +
         "h" + FixedDecimals(layout::LegendSwatch, 0) + "\" stroke=\"" +
         e.colour + "\" stroke-width=\"4\"/><text x=\"" +
         FixedDecimals(x + layout::LegendSwatch + 6, 1) + "\" y=\"" +
         FixedDecimals(middle + 4, 1) + "\">";
    markup::AppendXmlText(b, e.name);
    b += "</text>\n";
    out_.Spill();
  }
  b += "</g>\n";
}

void SvgMapWriter::EndDocument() {
  const MapView& v = view_;
  std::string& b = out_.Buffer();
  b += "</g>\n";
  // The frame.
  b += "<rect x=\"" + FixedDecimals(v.left, 1) + "\" y=\"" +
       FixedDecimals(v.top, 1) + "\" width=\"" + FixedDecimals(v.width, 1) +
       "\" height=\"" + FixedDecimals(v.height, 1) +
       "\" fill=\"none\" stroke=\"#888888\"/>\n";
  // The scale bar, about a fifth of the frame's width, at its lower left.
  double kmPerPixel = KmPerDegree / v.yScale;
  double km = NiceLength(v.width / 5 * kmPerPixel);
  double barPixels = km / kmPerPixel;
  double x0 = v.left + 12;
  double y0 = v.top + v.height - 12;
  b += "<g class=\"scale\"><rect x=\"" + FixedDecimals(x0 - 6, 1) + "\" y=\"" +
       FixedDecimals(y0 - 22, 1) + "\" width=\"" +
       FixedDecimals(barPixels + 12, 1) +
       "\" height=\"28\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>";
  b += "<path d=\"M" + FixedDecimals(x0, 1) + "," + FixedDecimals(y0 - 5, 1) +
       "V" + FixedDecimals(y0, 1) + "H" + FixedDecimals(x0 + barPixels, 1) +
       "V" + FixedDecimals(y0 - 5, 1) +
       "\" fill=\"none\" stroke=\"#000000\" "
       "stroke-width=\"1.5\"/>";
  char kmText[32];
  std::snprintf(kmText, sizeof kmText, "%g km", km);
  b += "<text x=\"" + FixedDecimals(x0 + barPixels / 2, 1) + "\" y=\"" +
       FixedDecimals(y0 - 8, 1) + "\" text-anchor=\"middle\">" + kmText +
       "</text></g>\n";
  // Roads outside the view: a triangle at the frame pointing their way, and
  // their name and position.
  std::vector<std::pair<double, double>> placed;  // label corners (x, y)
  std::size_t shown = 0;
  for (const OutlierPlace& o : outliers_.Places()) {
    if (shown == MostMarkers) break;
    ++shown;
    double latitude = o.Latitude();
    double longitude = o.Longitude();
    double px = v.X(longitude);
    double py = v.Y(latitude);
    double cx = std::clamp(px, v.left, v.left + v.width);
    double cy = std::clamp(py, v.top, v.top + v.height);
    double dx = px - cx;
    double dy = py - cy;
    double length = std::hypot(dx, dy);
    if (length == 0) {
      dx = 0;
      dy = -1;
    } else {
      dx /= length;
      dy /= length;
    }
    std::string colour(roadColours_[o.road - 1]);
    double bx = cx - dx * 12;
    double by = cy - dy * 12;
    b += "<g class=\"outlier\"><title>";
    markup::AppendXmlText(b, o.name);
    b += "</title><path d=\"M" + FixedDecimals(cx, 1) + "," +
         FixedDecimals(cy, 1) + "L" + FixedDecimals(bx - dy * 6, 1) + "," +
         FixedDecimals(by + dx * 6, 1) + "L" + FixedDecimals(bx + dy * 6, 1) +
         "," + FixedDecimals(by - dx * 6, 1) + "Z\" fill=\"" + colour + "\"/>";
    std::string label = o.name + " " + HemisphereDegrees(latitude, 2, true) +
                        " " + HemisphereDegrees(longitude, 2, false);
    double width = LabelWidth(label);
    // Inside the frame, beside the triangle, clear of earlier labels.
    double lx = std::clamp(bx - dx * 6 - width / 2, v.left + 4,
                           v.left + v.width - 4 - width);
    double ly = std::clamp(by - dy * 8 + 4, v.top + 14, v.top + v.height - 4);
    double shift = dy > 0.5 ? -15 : 15;
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [x, y] : placed) {
        if (std::fabs(y - ly) < 14 && lx < x + 300 && x < lx + width) {
          ly += shift;
          moved = true;
        }
      }
    }
    placed.emplace_back(lx, ly);
    b += "<text x=\"" + FixedDecimals(lx, 1) + "\" y=\"" +
         FixedDecimals(ly, 1) + "\" fill=\"" + colour +
         "\" stroke=\"#ffffff\" stroke-width=\"3\" "
         "paint-order=\"stroke\">";
    markup::AppendXmlText(b, label);
    b += "</text></g>\n";
  }
  WriteLegend();
  // The title, its last line just above the frame.
  std::vector<std::string> lines = WrapText(
      MapTitle(v, outliers_.Places().size() - shown), layout::TitleFontSize,
      v.pictureWidth - v.left - layout::MarginRight);
  b += "<g class=\"title\" font-size=\"13\">\n";
  double y = v.top - 12 -
             static_cast<double>(lines.size() - 1) * layout::TitleLineHeight;
  for (const std::string& line : lines) {
    b += "<text x=\"" + FixedDecimals(v.left, 1) + "\" y=\"" +
         FixedDecimals(y, 1) + "\">";
    markup::AppendXmlText(b, line);
    b += "</text>\n";
    y += layout::TitleLineHeight;
  }
  b += "</g>\n</svg>\n";
  out_.Spill();
}

}  // namespace maps
