// The converted and shifted vertices against PROJ's cs2cs, an implementation
// no one here wrote (Debian package proj-bin).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/datum_field.h"
#include "geodesy/vertex_conversion.h"
#include "support/shell_command.h"
#include "support/test_support.h"

namespace geodesy {
namespace {

using testsupport::Command;
using testsupport::RunShell;

// cs2cs with `arguments`, fed `input` (one point a line); its first two
// numbers of every output line.
std::vector<std::pair<double, double>> Cs2cs(const std::string& arguments,
                                             const std::string& input) {
  std::vector<std::pair<double, double>> out;
  if (RunShell("command -v cs2cs >/dev/null").status != 0) {
    ADD_FAILURE() << "cs2cs is missing: install the Debian package proj-bin";
    return out;
  }
  testsupport::ScratchFolder folder;
  const std::string in = folder / "points.txt";
  testsupport::WriteFile(in, input);
  const Command c = RunShell("cs2cs " + arguments + " < '" + in + "'");
  EXPECT_EQ(c.status, 0) << c.out;
  std::istringstream lines(c.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    std::pair<double, double> v;
    if (values >> v.first >> v.second) out.push_back(v);
  }
  return out;
}

std::string Exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

constexpr DatumShift ByTranslation{DatumShiftMethod::GeocentricTranslation,
                                   nullptr};

// Metres between two nearby points, on a sphere of WGS 84's mean radius:
// good to a fraction of a percent over a few kilometres.
double Distance(GeoPoint p, GeoPoint q) {
  constexpr double Radius = 6371008.8;
  constexpr double Radian = 3.14159265358979323846 / 180.0;
  const double north = (q.latitude - p.latitude) * Radian;
  const double east = (q.longitude - p.longitude) * Radian *
                      std::cos((p.latitude + q.latitude) * 0.5 * Radian);
  return Radius * std::sqrt(north * north + east * east);
}

// Tokyo-datum vertices over all 19 zones, up to 150 km from each origin:
// converted on Bessel 1841 and shifted by the translation here, and the
// unshifted ones shifted by cs2cs with the same three parameters.
TEST(VertexConversionProjTest, TranslationMatchesCs2csOverAllZones) {
  const double northings[] = {-150000, -60000, 0, 45000, 140000};
  const double eastings[] = {-120000, -35000, 0, 20000, 150000};
  std::vector<GeoPoint> tokyo;
  std::vector<GeoPoint> shifted;
  std::string input;
  for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
    VertexConversion plain(zone, DatumField("TOKYO"), DatumShift{});
    VertexConversion translated(zone, DatumField("TOKYO"), ByTranslation);
    for (double x : northings) {
      for (double y : eastings) {
        tokyo.push_back(plain.Convert({x, y}));
        shifted.push_back(translated.Convert({x, y}));
        input += Exact(tokyo.back().longitude) + ' ' +
                 Exact(tokyo.back().latitude) + '\n';
      }
    }
  }
  const auto proj = Cs2cs(
      "-f %.10f +proj=longlat +ellps=bessel "
      "+towgs84=-146.414,507.337,680.507 +no_defs +to +proj=longlat "
      "+datum=WGS84",
      input);
  ASSERT_EQ(proj.size(), tokyo.size());
  double largest = 0;
  for (std::size_t k = 0; k < tokyo.size(); ++k) {
    const GeoPoint r = shifted[k];
    SCOPED_TRACE(testing::Message()
                 << "point " << k << ": " << tokyo[k].latitude << ' '
                 << tokyo[k].longitude);
    const double dLon = std::fabs(r.longitude - proj[k].first);
    const double dLat = std::fabs(r.latitude - proj[k].second);
    EXPECT_LE(dLon, 2e-7);
    EXPECT_LE(dLat, 2e-7);
    largest = std::max({largest, dLon, dLat});
  }
  // The same formulas: they agree to the ten decimals cs2cs writes.
  EXPECT_LE(largest, 1e-9);
  RecordProperty("largest_difference_degrees", Exact(largest));
  std::cout << tokyo.size() << " points, largest difference from cs2cs "
            << largest << " degree\n";
}

// A vertex of the sample's Tokyo-datum data set 685225 (zone 5): as
// converted it lies some 400 m from where PROJ puts the same plane
// coordinates in WGS 84 (EPSG:30165, Tokyo / Japan Plane Rectangular CS V,
// to EPSG:4326, which PROJ does by the same three parameters); shifted, it
// lies within the rounding of the written digits.
TEST(VertexConversionProjTest, SampleVertexLandsWherePROJPutsIt) {
  const PlaneRectPoint vertex{-6824.884 + -47000.0, 5061.851 + -60000.0};
  const auto proj = Cs2cs("-f %.10f EPSG:30165 EPSG:4326",
                          Exact(vertex.x) + ' ' + Exact(vertex.y) + '\n');
  ASSERT_EQ(proj.size(), 1u);
  const GeoPoint wgs84{proj[0].first, proj[0].second};
  const GeoPoint tokyo =
      VertexConversion(5, DatumField("TOKYO"), DatumShift{}).Convert(vertex);
  const GeoPoint shifted =
      VertexConversion(5, DatumField("TOKYO"), ByTranslation).Convert(vertex);
  const double before = Distance(tokyo, wgs84);
  const double after = Distance(shifted, wgs84);
  EXPECT_GT(before, 400.0);
  EXPECT_LT(before, 450.0);
  EXPECT_LT(after, 0.01);
  std::cout << "unshifted " << before << " m, shifted " << after
            << " m from cs2cs\n";
}

}  // namespace
}  // namespace geodesy
