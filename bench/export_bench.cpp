// trkexport's GPX and GeoJSON export: reading track files and writing the
// other format, file by file, as `trkexport --to gpx` does. One iteration
// exports a set of track files to the null device; the rate is in vertices
// per second of wall time (items), to compare with the aim of 5 million on
// one core.
//
// The files are made before timing starts: 100 roads of 20 segments of 1000
// vertices (2 million vertices, 58 MB), in a temporary folder, in the layout
// road2trk writes (CR LF).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/geojson_writer.h"
#include "export/gpx_writer.h"
#include "export/repeated_segments.h"
#include "export/road_name.h"
#include "export/track_reader.h"
#include "map/output_stream.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int Roads = 100;
constexpr int Segments = 20;
constexpr int VerticesPerSegment = 1000;

struct TrackSet {
  fs::path folder;
  std::vector<std::string> files;
  TrackSet() {
    folder = fs::temp_directory_path() / "trkexport-bench";
    fs::create_directories(folder);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-0.0005, 0.0005);
    for (int r = 0; r < Roads; ++r) {
      std::string name =
          (folder / ("ROAD" + std::to_string(r) + ".trk")).string();
      std::ofstream out(name, std::ios::binary);
      out << "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
             "WGS84\r\n";
      double lat = 35 + r * 0.01;
      double lon = 139 + r * 0.01;
      char line[64];
      for (int s = 0; s < Segments; ++s) {
        std::string title = "ROAD" + std::to_string(r) + "5339533945_0000" +
                            std::to_string(1000 + s);
        title.resize(80, ' ');
        out << "\r\nH  " << title << "\r\n\r\n";
        for (int v = 0; v < VerticesPerSegment; ++v) {
          lat += step(random);
          lon += step(random);
          std::snprintf(line, sizeof line, "T  N%10.7f E%11.7f\r\n", lat, lon);
          out << line;
        }
      }
      files.push_back(name);
    }
  }
  ~TrackSet() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const TrackSet& Tracks() {
  static TrackSet set;
  return set;
}

#ifdef _WIN32
constexpr char NullDevice[] = "NUL";
#else
constexpr char NullDevice[] = "/dev/null";
#endif

// `counted`: each file read through a RepeatCounter, as trkexport reads it
// (every segment digested); else straight into the writer.
template <typename Writer>
void ExportAll(benchmark::State& state, bool counted) {
  const TrackSet& set = Tracks();
  platform::OpenResult sink = platform::OpenExistingFile(NullDevice);
  if (sink.error != platform::SystemError::None) {
    state.SkipWithError("cannot open the null device");
    return;
  }
  for (auto _ : state) {
    trkexport::OutputStream out(sink.file);
    Writer writer(out);
    writer.BeginDocument();
    for (const std::string& file : set.files) {
      writer.BeginTrack(trkexport::RoadNameOfFile(file));
      trkexport::RepeatCounter counter(trkexport::DigestKind::Fast, &writer);
      trkexport::TrackVisitor& reader =
          counted ? static_cast<trkexport::TrackVisitor&>(counter) : writer;
      if (trkexport::ReadTrackFile(file, reader)) {
        state.SkipWithError("read failed");
        return;
      }
      writer.EndTrack();
    }
    writer.EndDocument();
    if (!out.Flush()) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * Roads * Segments *
                          VerticesPerSegment);
  (void)platform::CloseFile(sink.file);
}

void BM_ExportGpx(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, false);
}
void BM_ExportGeoJson(benchmark::State& state) {
  ExportAll<trkexport::GeoJsonWriter>(state, false);
}
// What trkexport --to gpx does: the export and the count of repeats.
void BM_ExportGpxCountingRepeats(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, true);
}
BENCHMARK(BM_ExportGpx)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_ExportGeoJson)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_ExportGpxCountingRepeats)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

}  // namespace
