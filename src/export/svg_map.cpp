#include "export/svg_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "export/coastline.h"
#include "export/markup_text.h"

namespace trkexport {
namespace {

constexpr double Pi = 3.14159265358979323846;
// Kilometres in a degree of latitude (a mean over the latitudes).
constexpr double KmPerDegree = 111.2;
constexpr double FitPixels = 1200;
constexpr double MarginLeft = 70;
constexpr double MarginTop = 40;
constexpr double MarginRight = 30;
constexpr double MarginBottom = 40;
constexpr double CoreCut = 0.05;  // of the vertices, at each side
constexpr double MinimumReachKm = 50;
constexpr std::size_t MostMarkers = 30;
constexpr double TitleFontSize = 13;
constexpr double TitleLineHeight = 17;
constexpr double LegendGap = 24;  // between the frame and the legend
constexpr double LegendRowHeight = 18;
constexpr double LegendSwatch = 24;  // the length of a road's sample line
constexpr double LegendColumnGap = 18;
constexpr double LegendFontSize = 12;

std::int64_t CellIndex(double degrees) {
  return static_cast<std::int64_t>(std::floor(degrees * 10));
}
double CellCentre(std::int64_t index) {
  return (static_cast<double>(index) + 0.5) / 10;
}
std::uint64_t CellKey(std::int64_t latIndex, std::int64_t lonIndex) {
  return static_cast<std::uint64_t>(latIndex + 1000) * 10000 +
         static_cast<std::uint64_t>(lonIndex + 2000);
}
std::int64_t LatIndexOf(std::uint64_t key) {
  return static_cast<std::int64_t>(key / 10000) - 1000;
}
std::int64_t LonIndexOf(std::uint64_t key) {
  return static_cast<std::int64_t>(key % 10000) - 2000;
}

bool Inside(const GeoBox& box, double latitude, double longitude) {
  return latitude >= box.south && latitude <= box.north &&
         longitude >= box.west && longitude <= box.east;
}

// The cell indices that cut `cut` of the counts off each end.
std::pair<std::int64_t, std::int64_t> MiddleRange(
    const std::map<std::int64_t, std::uint64_t>& counts, std::uint64_t total) {
  double low = static_cast<double>(total) * CoreCut;
  double high = static_cast<double>(total) * (1 - CoreCut);
  std::int64_t first = counts.begin()->first;
  std::int64_t last = counts.rbegin()->first;
  bool firstFound = false;
  std::uint64_t sum = 0;
  for (const auto& [index, count] : counts) {
    sum += count;
    if (!firstFound && static_cast<double>(sum) > low) {
      first = index;
      firstFound = true;
    }
    if (static_cast<double>(sum) >= high) {
      last = index;
      break;
    }
  }
  return {first, last};
}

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

std::string Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Degrees(double value, int decimals, bool latitude) {
  const char* hemisphere =
      latitude ? (value < 0 ? "S" : "N") : (value < 0 ? "W" : "E");
  return Number(std::fabs(value), decimals) + "\u00B0" + hemisphere;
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

// Width of a label in pixels at font size 12 (a CJK character is wider).
double LabelWidth(std::string_view text) {
  double width = 0;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      width += 7;
    } else if (b >= 0xC0) {
      width += 12;
    }
  }
  return width;
}

// The map's title. `unmarkedPlaces`: places of far-off roads not marked at
// the frame (past MostMarkers).
std::string MapTitle(const MapView& v, std::uint64_t unmarkedPlaces) {
  std::string title = std::to_string(v.roads) + " roads, " +
                      std::to_string(v.vertices) + " vertices";
  if (v.vertices > 0) {
    title += "; view " + Degrees(v.view.south, 2, true) + " to " +
             Degrees(v.view.north, 2, true) + ", " +
             Degrees(v.view.west, 2, false) + " to " +
             Degrees(v.view.east, 2, false);
  }
  if (v.outlierVertices > 0) {
    title += "; " + std::to_string(v.outlierVertices) +
             " vertices far outside, marked at the edge";
    if (unmarkedPlaces > 0) {
      title +=
          " (" + std::to_string(unmarkedPlaces) + " more places not marked)";
    }
  }
  return title;
}

std::string MoreRoadsText(std::uint64_t unlisted) {
  return "and " + std::to_string(unlisted) + " more";
}

// The roads the legend lists: all up to MostLegendRoads, else those with
// the most vertices (the earlier of equals), in road order.
std::vector<LegendEntry> LegendRoads(const std::vector<LegendEntry>& roads) {
  if (roads.size() <= MostLegendRoads) return roads;
  std::vector<std::size_t> order(roads.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return roads[a].vertices > roads[b].vertices;
                   });
  order.resize(MostLegendRoads);
  std::sort(order.begin(), order.end());
  std::vector<LegendEntry> listed;
  for (std::size_t i : order) listed.push_back(roads[i]);
  return listed;
}

}  // namespace

double TextWidth(std::string_view text, double fontSize) {
  // Advances in ems, a little above those of the wide sans-serif faces
  // (DejaVu Sans); a character of three or four UTF-8 bytes (CJK) is a
  // full em, one of two bytes (Latin letters, the degree sign) most of one.
  double ems = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == ' ') {
      ems += 0.34;
    } else if (b >= 'a' && b <= 'z') {
      ems += b == 'm' || b == 'w' ? 0.92 : 0.64;
    } else if (b >= 'A' && b <= 'Z') {
      ems += b == 'M' || b == 'W' ? 1.0 : 0.78;
    } else if (b < 0x80) {
      ems += 0.66;
    } else if (b >= 0xE0) {
      ems += 1.0;
    } else if (b >= 0xC0) {
      ems += 0.8;
    }
  }
  return ems * fontSize;
}

std::vector<std::string> WrapText(std::string_view text, double fontSize,
                                  double width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view()
                                           : text.substr(blank + 1);
    if (line.empty()) {
      line = word;
    } else if (TextWidth(line, fontSize) +
                   TextWidth(std::string(" ").append(word), fontSize) <=
               width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

double DegreesOf(std::string_view digits) {
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool MapView::IsOutlier(double latitude, double longitude) const {
  return !Inside(reach, CellCentre(CellIndex(latitude)),
                 CellCentre(CellIndex(longitude)));
}

void MapSurvey::BeginTrack(std::string_view name) {
  roads_.push_back({std::string(name), std::string(colours_.Next(name)), 0});
}

void MapSurvey::AddVertex(const VertexText& vertex) {
  double latitude = DegreesOf(vertex.latitude);
  double longitude = DegreesOf(vertex.longitude);
  Cell& cell = cells_[CellKey(CellIndex(latitude), CellIndex(longitude))];
  if (cell.count == 0) {
    cell.bounds = {latitude, latitude, longitude, longitude};
  } else {
    cell.bounds.south = std::min(cell.bounds.south, latitude);
    cell.bounds.north = std::max(cell.bounds.north, latitude);
    cell.bounds.west = std::min(cell.bounds.west, longitude);
    cell.bounds.east = std::max(cell.bounds.east, longitude);
  }
  ++cell.count;
  ++vertices_;
  if (!roads_.empty()) ++roads_.back().vertices;
}

MapView MapSurvey::View() const {
  MapView v;
  v.roads = roads_.size();
  v.vertices = vertices_;
  GeoBox& box = v.view;
  if (vertices_ == 0) {
    box = {0, 0, 0, 0};
    v.reach = box;
  } else {
    std::map<std::int64_t, std::uint64_t> byLatitude;
    std::map<std::int64_t, std::uint64_t> byLongitude;
    for (const auto& [key, cell] : cells_) {
      byLatitude[LatIndexOf(key)] += cell.count;
      byLongitude[LonIndexOf(key)] += cell.count;
    }
    auto [south, north] = MiddleRange(byLatitude, vertices_);
    auto [west, east] = MiddleRange(byLongitude, vertices_);
    GeoBox core{
        static_cast<double>(south) / 10, static_cast<double>(north + 1) / 10,
        static_cast<double>(west) / 10, static_cast<double>(east + 1) / 10};
    double kmPerLongitude =
        KmPerDegree *
        std::max(0.01, std::cos((core.south + core.north) / 2 * Pi / 180));
    double reachKm =
        std::max({(core.north - core.south) * KmPerDegree,
                  (core.east - core.west) * kmPerLongitude, MinimumReachKm});
    v.reach = {core.south - reachKm / KmPerDegree,
               core.north + reachKm / KmPerDegree,
               core.west - reachKm / kmPerLongitude,
               core.east + reachKm / kmPerLongitude};
    bool first = true;
    for (const auto& [key, cell] : cells_) {
      if (!Inside(v.reach, CellCentre(LatIndexOf(key)),
                  CellCentre(LonIndexOf(key)))) {
        v.outlierVertices += cell.count;
        continue;
      }
      if (first) {
        box = cell.bounds;
        first = false;
      } else {
        box.south = std::min(box.south, cell.bounds.south);
        box.north = std::max(box.north, cell.bounds.north);
        box.west = std::min(box.west, cell.bounds.west);
        box.east = std::max(box.east, cell.bounds.east);
      }
    }
  }
  // The frame: the box, at least about 100 m across and no thinner than a
  // third of its length, with 4 % room at each side.
  // Near a pole a degree of longitude shrinks to nothing: the scale is
  // held at a hundredth of a degree of latitude, so the view stays finite.
  double k = std::max(0.01, std::cos((box.south + box.north) / 2 * Pi / 180));
  double w = (box.east - box.west) * k;
  double h = box.north - box.south;
  double least = std::max({0.001, w / 3, h / 3});
  if (h < least) {
    double grow = (least - h) / 2;
    box.south -= grow;
    box.north += grow;
    h = least;
  }
  if (w < least) {
    double grow = (least - w) / 2 / k;
    box.west -= grow;
    box.east += grow;
    w = least;
  }
  double padLatitude = h * 0.04;
  double padLongitude = w * 0.04 / k;
  box.south -= padLatitude;
  box.north += padLatitude;
  box.west -= padLongitude;
  box.east += padLongitude;
  w *= 1.08;
  h *= 1.08;
  double scale = FitPixels / std::max(w, h);
  v.yScale = scale;
  v.xScale = scale * k;
  v.left = MarginLeft;
  v.width = w * scale;
  v.height = h * scale;
  // The legend beside the frame, in columns as tall as it.
  v.legend = LegendRoads(roads_);
  v.unlisted = roads_.size() - v.legend.size();
  double right = v.left + v.width;
  std::size_t rows = v.legend.size() + (v.unlisted > 0 ? 1 : 0);
  if (rows > 0) {
    v.legendRows = std::max(1, static_cast<int>(v.height / LegendRowHeight));
    auto perColumn = static_cast<std::size_t>(v.legendRows);
    double x = right + LegendGap;
    for (std::size_t first = 0; first < rows; first += perColumn) {
      double widest = 0;
      for (std::size_t i = first; i < std::min(rows, first + perColumn); ++i) {
        widest = std::max(
            widest,
            i < v.legend.size()
                ? LegendSwatch + 6 + TextWidth(v.legend[i].name, LegendFontSize)
                : TextWidth(MoreRoadsText(v.unlisted), LegendFontSize));
      }
      v.legendColumns.push_back(x);
      right = x + widest;
      x = right + LegendColumnGap;
    }
  }
  v.pictureWidth = std::ceil(right + MarginRight);
  // Room above the frame for the longest title the map can come to: the
  // count of unmarked places is below the count of far vertices.
  std::uint64_t unmarked =
      v.outlierVertices > MostMarkers ? v.outlierVertices : 0;
  v.titleLines =
      static_cast<int>(WrapText(MapTitle(v, unmarked), TitleFontSize,
                                v.pictureWidth - v.left - MarginRight)
                           .size());
  v.top = MarginTop + (v.titleLines - 1) * TitleLineHeight;
  v.pictureHeight = std::ceil(v.top + v.height + MarginBottom);
  return v;
}

void SvgMapWriter::BeginDocument() {
  const MapView& v = view_;
  std::string& b = out_.Buffer();
  std::string w = Number(v.pictureWidth, 0);
  std::string h = Number(v.pictureHeight, 0);
  b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  b += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
       w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // Where the picture lies: the frame's box in degrees and in pixels.
  b += "<metadata><road2trk:view xmlns:road2trk=\"urn:road2trk:map:1\" "
       "south=\"" +
       Number(v.view.south, 7) + "\" north=\"" + Number(v.view.north, 7) +
       "\" west=\"" + Number(v.view.west, 7) + "\" east=\"" +
       Number(v.view.east, 7) + "\" x=\"" + Number(v.left, 3) + "\" y=\"" +
       Number(v.top, 3) + "\" width=\"" + Number(v.width, 3) + "\" height=\"" +
       Number(v.height, 3) + "\"/></metadata>\n";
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
    labels += "\" text-anchor=\"end\">" + Degrees(latitude, decimals, true) +
              "</text>\n";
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
              Degrees(longitude, decimals, false) + "</text>\n";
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
  AppendXmlText(b, name);
  b += "</title><path vector-effect=\"non-scaling-stroke\" d=\"";
  penDown_ = false;
  runPoints_ = 0;
  command_ = 0;
}

void SvgMapWriter::BeginSegment(std::string_view) { segmentBegins_ = true; }

void SvgMapWriter::AddVertex(const VertexText& vertex) {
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
    double middle =
        v.top + (static_cast<double>(i % perColumn) + 0.5) * LegendRowHeight;
    if (i == v.legend.size()) {
      b += "<text x=\"" + Number(x, 1) + "\" y=\"" + Number(middle + 4, 1) +
           "\" fill=\"#555555\" font-style=\"italic\">" +
           MoreRoadsText(v.unlisted) + "</text>\n";
      break;
    }
    const LegendEntry& e = v.legend[i];
    b += "<path d=\"M" + Number(x, 1) + "," + Number(middle, 1) + "h" +
         Number(LegendSwatch, 0) + "\" stroke=\"" + e.colour +
         "\" stroke-width=\"4\"/><text x=\"" + Number(x + LegendSwatch + 6, 1) +
         "\" y=\"" + Number(middle + 4, 1) + "\">";
    AppendXmlText(b, e.name);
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
  b += "<rect x=\"" + Number(v.left, 1) + "\" y=\"" + Number(v.top, 1) +
       "\" width=\"" + Number(v.width, 1) + "\" height=\"" +
       Number(v.height, 1) + "\" fill=\"none\" stroke=\"#888888\"/>\n";
  // The scale bar, about a fifth of the frame's width, at its lower left.
  double kmPerPixel = KmPerDegree / v.yScale;
  double km = NiceLength(v.width / 5 * kmPerPixel);
  double barPixels = km / kmPerPixel;
  double x0 = v.left + 12;
  double y0 = v.top + v.height - 12;
  b += "<g class=\"scale\"><rect x=\"" + Number(x0 - 6, 1) + "\" y=\"" +
       Number(y0 - 22, 1) + "\" width=\"" + Number(barPixels + 12, 1) +
       "\" height=\"28\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>";
  b += "<path d=\"M" + Number(x0, 1) + "," + Number(y0 - 5, 1) + "V" +
       Number(y0, 1) + "H" + Number(x0 + barPixels, 1) + "V" +
       Number(y0 - 5, 1) +
       "\" fill=\"none\" stroke=\"#000000\" "
       "stroke-width=\"1.5\"/>";
  char kmText[32];
  std::snprintf(kmText, sizeof kmText, "%g km", km);
  b += "<text x=\"" + Number(x0 + barPixels / 2, 1) + "\" y=\"" +
       Number(y0 - 8, 1) + "\" text-anchor=\"middle\">" + kmText +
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
    AppendXmlText(b, o.name);
    b += "</title><path d=\"M" + Number(cx, 1) + "," + Number(cy, 1) + "L" +
         Number(bx - dy * 6, 1) + "," + Number(by + dx * 6, 1) + "L" +
         Number(bx + dy * 6, 1) + "," + Number(by - dx * 6, 1) + "Z\" fill=\"" +
         colour + "\"/>";
    std::string label = o.name + " " + Degrees(latitude, 2, true) + " " +
                        Degrees(longitude, 2, false);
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
    b += "<text x=\"" + Number(lx, 1) + "\" y=\"" + Number(ly, 1) +
         "\" fill=\"" + colour +
         "\" stroke=\"#ffffff\" stroke-width=\"3\" "
         "paint-order=\"stroke\">";
    AppendXmlText(b, label);
    b += "</text></g>\n";
  }
  WriteLegend();
  // The title, its last line just above the frame.
  std::vector<std::string> lines =
      WrapText(MapTitle(v, outliers_.Places().size() - shown), TitleFontSize,
               v.pictureWidth - v.left - MarginRight);
  b += "<g class=\"title\" font-size=\"13\">\n";
  double y =
      v.top - 12 - static_cast<double>(lines.size() - 1) * TitleLineHeight;
  for (const std::string& line : lines) {
    b += "<text x=\"" + Number(v.left, 1) + "\" y=\"" + Number(y, 1) + "\">";
    AppendXmlText(b, line);
    b += "</text>\n";
    y += TitleLineHeight;
  }
  b += "</g>\n</svg>\n";
  out_.Spill();
}

}  // namespace trkexport
