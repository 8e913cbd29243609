#include "map/map_view.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "map/map_numbers.h"
#include "map/text_measure.h"

namespace maps {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double FitPixels = 1200;
constexpr double MarginLeft = 70;
constexpr double MarginTop = 40;
constexpr double MarginBottom = 40;
constexpr double CoreCut = 0.05;  // of the vertices, at each side
constexpr double MinimumReachKm = 50;
constexpr double LegendGap = 24;  // between the frame and the legend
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

std::string MapTitle(const MapView& v, std::uint64_t unmarkedPlaces) {
  std::string title = std::to_string(v.roads) + " roads, " +
                      std::to_string(v.vertices) + " vertices";
  if (v.vertices > 0) {
    title += "; view " + HemisphereDegrees(v.view.south, 2, true) + " to " +
             HemisphereDegrees(v.view.north, 2, true) + ", " +
             HemisphereDegrees(v.view.west, 2, false) + " to " +
             HemisphereDegrees(v.view.east, 2, false);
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

bool MapView::IsOutlier(double latitude, double longitude) const {
  return !Inside(reach, CellCentre(CellIndex(latitude)),
                 CellCentre(CellIndex(longitude)));
}

void MapSurvey::BeginTrack(std::string_view name) {
  roads_.push_back({std::string(name), std::string(colours_.Next(name)), 0});
}

void MapSurvey::AddVertex(const MapVertex& vertex) {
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
    v.legendRows =
        std::max(1, static_cast<int>(v.height / layout::LegendRowHeight));
    auto perColumn = static_cast<std::size_t>(v.legendRows);
    double x = right + LegendGap;
    for (std::size_t first = 0; first < rows; first += perColumn) {
      double widest = 0;
      for (std::size_t i = first; i < std::min(rows, first + perColumn); ++i) {
        widest = std::max(
            widest, i < v.legend.size()
                        ? layout::LegendSwatch + 6 +
                              TextWidth(v.legend[i].name, LegendFontSize)
                        : TextWidth(MoreRoadsText(v.unlisted), LegendFontSize));
      }
      v.legendColumns.push_back(x);
      right = x + widest;
      x = right + LegendColumnGap;
    }
  }
  v.pictureWidth = std::ceil(right + layout::MarginRight);
  // Room above the frame for the longest title the map can come to: the
  // count of unmarked places is below the count of far vertices.
  std::uint64_t unmarked =
      v.outlierVertices > MostMarkers ? v.outlierVertices : 0;
  v.titleLines =
      static_cast<int>(WrapText(MapTitle(v, unmarked), layout::TitleFontSize,
                                v.pictureWidth - v.left - layout::MarginRight)
                           .size());
  v.top = MarginTop + (v.titleLines - 1) * layout::TitleLineHeight;
  v.pictureHeight = std::ceil(v.top + v.height + MarginBottom);
  return v;
}

}  // namespace maps
