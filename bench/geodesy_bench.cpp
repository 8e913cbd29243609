// Plane-to-geographic conversion, the program's hottest code: every vertex of
// every arc passes through it. One iteration converts one vertex, so the time
// per iteration is the time per point.
//
// Points are realistic: |x| and |y| up to 150 km from the origin, spread over
// all 19 zones and both datums, generated before timing starts.
//
// The whole conversion of a Tokyo-datum vertex, as the conversion loop does
// it (VertexConversion::Convert): without a datum shift, with the
// three-parameter geocentric translation, and with the mesh grid, over
// vertices scattered across a zone and along a road.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "geodesy/datum_grid.h"
#include "geodesy/plane_to_geographic.h"
#include "geodesy/vertex_conversion.h"

namespace {

using geodesy::PlaneRectPoint;
using geodesy::ZoneConverter;
using geodesy::ZoneNumber;

constexpr std::size_t SampleCount = 1 << 14;  // a power of two, see Next()

struct Sample {
  PlaneRectPoint p;
  ZoneNumber zone;
  std::size_t datumIndex;      // 0 TOKYO, 1 JGD2000
  std::size_t converterIndex;  // into Fixture::converters
};

// The datum fields as the attribute reader hands them over: 40 bytes.
std::string DatumField(const char* text) {
  std::string field(text);
  field.resize(40, ' ');
  return field;
}

struct Fixture {
  std::string datums[2] = {DatumField("TOKYO"), DatumField("JGD2000")};
  std::vector<ZoneConverter> converters;
  std::vector<Sample> samples;

  Fixture() {
    for (std::size_t d = 0; d < 2; ++d) {
      for (ZoneNumber zone = geodesy::FirstZone; zone <= geodesy::LastZone;
           ++zone) {
        converters.emplace_back(zone, datums[d]);
      }
    }
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> coordinate(-150000.0, 150000.0);
    std::uniform_int_distribution<std::size_t> converterIndex(
        0, converters.size() - 1);
    samples.reserve(SampleCount);
    for (std::size_t i = 0; i < SampleCount; ++i) {
      Sample s{};
      s.p.x = coordinate(random);
      s.p.y = coordinate(random);
      s.converterIndex = converterIndex(random);
      s.datumIndex = s.converterIndex / 19;
      s.zone = static_cast<ZoneNumber>(s.converterIndex % 19) + 1;
      samples.push_back(s);
    }
  }
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

std::size_t Next(std::size_t i) { return (i + 1) & (SampleCount - 1); }

// Converter precomputed per zone and datum, as the track writer uses it.
void BM_ZoneConverterConvert(benchmark::State& state) {
  const Fixture& f = TheFixture();
  std::size_t i = 0;
  for (auto _ : state) {
    const Sample& s = f.samples[i];
    benchmark::DoNotOptimize(f.converters[s.converterIndex].Convert(s.p));
    i = Next(i);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZoneConverterConvert);

// The stateless call: ellipsoid, origin, meridian arc and coefficients
// recomputed for every point.
void BM_PlaneToGeographic(benchmark::State& state) {
  const Fixture& f = TheFixture();
  std::size_t i = 0;
  for (auto _ : state) {
    const Sample& s = f.samples[i];
    benchmark::DoNotOptimize(
        geodesy::PlaneToGeographic(s.p, s.zone, f.datums[s.datumIndex]));
    i = Next(i);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaneToGeographic);

// Zone 7 (36° N, 137° 10′ E) on the Tokyo datum, and a grid of about
// 400,000 meshes (the national grid's size) that covers it: rows 33° to
// 38° 16′, columns 133° to 140° 54′, shifts varying smoothly.
struct ShiftFixture {
  std::string datum = DatumField("TOKYO");
  geodesy::DatumGrid grid;
  std::vector<PlaneRectPoint> scattered;  // anywhere within 150 km
  // Roads of 1000 vertices 20 m apart, turning slowly, each from anywhere
  // within 100 km.
  std::vector<PlaneRectPoint> road;

  ShiftFixture() {
    constexpr std::int32_t Rows = 632;
    grid.Reserve(Rows * Rows);
    for (std::int32_t i = 0; i < Rows; ++i) {
      for (std::int32_t j = 0; j < Rows; ++j) {
        (void)grid.Insert(
            {33 * 120 + i, 33 * 80 + j},
            {11.0 + i * 0.002 - j * 0.001, -12.0 + i * 0.001 + j * 0.0015});
      }
    }
    std::mt19937_64 random(20240602);
    std::uniform_real_distribution<double> coordinate(-150000.0, 150000.0);
    std::uniform_real_distribution<double> turn(-0.05, 0.05);
    scattered.reserve(SampleCount);
    road.reserve(SampleCount);
    std::uniform_real_distribution<double> heading0(0.0, 6.28);
    PlaneRectPoint at{};
    double heading = 0.0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
      scattered.push_back({coordinate(random), coordinate(random)});
      if (i % 1000 == 0) {
        at = {coordinate(random) * (2.0 / 3.0),
              coordinate(random) * (2.0 / 3.0)};
        heading = heading0(random);
      }
      heading += turn(random);
      at.x += 20.0 * std::cos(heading);
      at.y += 20.0 * std::sin(heading);
      road.push_back(at);
    }
  }
};

const ShiftFixture& TheShiftFixture() {
  static const ShiftFixture fixture;
  return fixture;
}

// One vertex through a data set's VertexConversion with the run's shift
// `shift`; range(0) picks the vertices: 0 scattered, 1 along a road.
void TimeConversion(benchmark::State& state, geodesy::DatumShift shift) {
  const ShiftFixture& f = TheShiftFixture();
  const std::vector<PlaneRectPoint>& points =
      state.range(0) == 0 ? f.scattered : f.road;
  geodesy::VertexConversion conversion(7, f.datum, shift);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(conversion.Convert(points[i]));
    i = Next(i);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ConvertVertexNoShift(benchmark::State& state) {
  TimeConversion(state, geodesy::DatumShift{});
}
BENCHMARK(BM_ConvertVertexNoShift)->Arg(0)->Arg(1);

void BM_ConvertVertexTranslation(benchmark::State& state) {
  TimeConversion(state,
                 {geodesy::DatumShiftMethod::GeocentricTranslation, nullptr});
}
BENCHMARK(BM_ConvertVertexTranslation)->Arg(0)->Arg(1);

void BM_ConvertVertexGrid(benchmark::State& state) {
  TimeConversion(state,
                 {geodesy::DatumShiftMethod::Grid, &TheShiftFixture().grid});
}
BENCHMARK(BM_ConvertVertexGrid)->Arg(0)->Arg(1);

// The conversion loop's way: vertices along a road in batches of
// ZoneConverter::MaxBatch (VertexConversion::ConvertMany), for each shift
// method (range(0): 0 none, 1 the translation, 2 the grid).
void BM_ConvertVerticesInBatches(benchmark::State& state) {
  const ShiftFixture& f = TheShiftFixture();
  constexpr geodesy::DatumShiftMethod Methods[] = {
      geodesy::DatumShiftMethod::None,
      geodesy::DatumShiftMethod::GeocentricTranslation,
      geodesy::DatumShiftMethod::Grid};
  geodesy::VertexConversion conversion(
      7, f.datum, {Methods[static_cast<std::size_t>(state.range(0))], &f.grid});
  constexpr std::size_t Batch = geodesy::ZoneConverter::MaxBatch;
  geodesy::GeoPoint out[Batch];
  std::size_t i = 0;
  for (auto _ : state) {
    conversion.ConvertMany(std::span(f.road).subspan(i, Batch), out);
    benchmark::DoNotOptimize(out);
    i = (i + Batch) & (SampleCount - 1);  // SampleCount is a multiple
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(Batch));
}
BENCHMARK(BM_ConvertVerticesInBatches)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
