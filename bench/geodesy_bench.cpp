// Plane-to-geographic conversion, the program's hottest code: every vertex of
// every arc passes through it. One iteration converts one vertex, so the time
// per iteration is the time per point.
//
// Points are realistic: |x| and |y| up to 150 km from the origin, spread over
// all 19 zones and both datums, generated before timing starts.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "geodesy/plane_to_geographic.h"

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

}  // namespace
