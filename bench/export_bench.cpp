// trkexport's GPX, GeoJSON and GeoPackage export: reading track files and
// writing the other format, file by file, as `trkexport --to gpx` does. One
// iteration exports a set of track files to the null device (a GeoPackage:
// into a new file beside the track files, removed after); the rate is in
// vertices per second of wall time (items), to compare with the aim of 5
// million on one core.
//
// The files are made before timing starts, in a temporary folder, in the
// layout road2trk writes (CR LF): 100 roads of 20 segments of 1000 vertices
// (2 million vertices, 58 MB); and for --drop-repeats, 50 such roads each
// written twice (the same 2 million vertices and bytes, half of the
// segments repeats).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/geojson_writer.h"
#include "export/geopackage_writer.h"
#include "export/gpx_writer.h"
#include "export/repeated_segments.h"
#include "export/road_name.h"
#include "markup/output_stream.h"
#include "platform/platform.h"
#include "trackformat/track_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int Segments = 20;
constexpr int VerticesPerSegment = 1000;

struct TrackSet {
  fs::path folder;
  std::vector<std::string> files;
  int times = 1;
  // `roads` files, each holding its segments `times` over.
  TrackSet(const char* name, int roads, int timesWritten)
      : times(timesWritten) {
    folder = fs::temp_directory_path() / name;
    fs::create_directories(folder);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-0.0005, 0.0005);
    for (int r = 0; r < roads; ++r) {
      std::string path =
          (folder / ("ROAD" + std::to_string(r) + ".trk")).string();
      std::string segments;
      double lat = 35 + r * 0.01;
      double lon = 139 + r * 0.01;
      char line[64];
      for (int s = 0; s < Segments; ++s) {
        std::string title = "ROAD" + std::to_string(r) + "5339533945_0000" +
                            std::to_string(1000 + s);
        title.resize(80, ' ');
        segments += "\r\nH  " + title + "\r\n\r\n";
        for (int v = 0; v < VerticesPerSegment; ++v) {
          lat += step(random);
          lon += step(random);
          std::snprintf(line, sizeof line, "T  N%10.7f E%11.7f\r\n", lat, lon);
          segments += line;
        }
      }
      std::ofstream out(path, std::ios::binary);
      out << "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
             "WGS84\r\n";
      for (int t = 0; t < times; ++t) out << segments;
      files.push_back(path);
    }
  }
  ~TrackSet() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::int64_t Vertices() const {
    return static_cast<std::int64_t>(files.size()) * Segments *
           VerticesPerSegment * times;
  }
};

const TrackSet& Tracks() {
  static TrackSet set("trkexport-bench", 100, 1);
  return set;
}

const TrackSet& TracksWrittenTwice() {
  static TrackSet set("trkexport-bench-twice", 50, 2);
  return set;
}

#ifdef _WIN32
constexpr char NullDevice[] = "NUL";
#else
constexpr char NullDevice[] = "/dev/null";
#endif

enum class Reading {
  Straight,  // each file straight into the writer
  Counted,   // through a RepeatCounter, as trkexport reads it (every
             // segment digested)
  Dropped,   // as trkexport --drop-repeats: the repeats found first (by
             // their text), then the file read again without them
};

template <typename Writer>
void ExportAll(benchmark::State& state, const TrackSet& set, Reading how) {
  platform::OpenResult sink = platform::OpenExistingFile(NullDevice);
  if (sink.error != platform::SystemError::None) {
    state.SkipWithError("cannot open the null device");
    return;
  }
  for (auto _ : state) {
    markup::OutputStream out(sink.file);
    Writer writer(out);
    writer.BeginDocument();
    for (const std::string& file : set.files) {
      writer.BeginTrack(trkexport::RoadNameOfFile(file));
      bool failed = false;
      if (how == Reading::Dropped) {
        trkexport::RepeatCounter counter(trkexport::RepeatCheck::Text, file,
                                         nullptr);
        trkexport::RepeatFilter filter(writer, counter.RepeatFlags());
        failed = trackformat::ReadTrackFile(file, counter).has_value() ||
                 trackformat::ReadTrackFile(file, filter).has_value();
      } else {
        trkexport::RepeatCounter counter(trkexport::RepeatCheck::Digest, file,
                                         &writer);
        trackformat::TrackVisitor& reader =
            how == Reading::Counted
                ? static_cast<trackformat::TrackVisitor&>(counter)
                : writer;
        failed = trackformat::ReadTrackFile(file, reader).has_value();
      }
      if (failed) {
        state.SkipWithError("read failed");
        return;
      }
      writer.EndTrack();
    }
    writer.EndDocument();
    if (!out.Flush()) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * set.Vertices());
  (void)platform::CloseFile(sink.file);
}

void BM_ExportGpx(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, Tracks(), Reading::Straight);
}
void BM_ExportGeoJson(benchmark::State& state) {
  ExportAll<trkexport::GeoJsonWriter>(state, Tracks(), Reading::Straight);
}
// What trkexport --to gpx does: the export and the count of repeats.
void BM_ExportGpxCountingRepeats(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, Tracks(), Reading::Counted);
}
// trkexport --to gpx --drop-repeats, on files without repeats and on files
// written twice.
void BM_ExportGpxDroppingRepeats(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, Tracks(), Reading::Dropped);
}
void BM_ExportGpxDroppingRepeatsWrittenTwice(benchmark::State& state) {
  ExportAll<trkexport::GpxWriter>(state, TracksWrittenTwice(),
                                  Reading::Dropped);
}
// trkexport --to gpkg, counting repeats as trkexport does. The database is
// written into a new file each time (the writer wants an empty one) and not
// synced.
void BM_ExportGeoPackage(benchmark::State& state) {
  const TrackSet& set = Tracks();
  const std::string target = (set.folder / "roads.gpkg").string();
  for (auto _ : state) {
    std::string temporary;
    platform::OpenResult created =
        platform::CreateTemporaryFileFor(target, temporary);
    if (created.error != platform::SystemError::None) {
      state.SkipWithError("cannot create the database file");
      return;
    }
    bool failed = false;
    {
      trkexport::GeoPackageWriter writer(created.file);
      writer.BeginDocument();
      for (const std::string& file : set.files) {
        writer.TrackFile(file);
        writer.BeginTrack(trkexport::RoadNameOfFile(file));
        trkexport::RepeatCounter counter(trkexport::RepeatCheck::Digest, file,
                                         &writer);
        failed =
            failed || trackformat::ReadTrackFile(file, counter).has_value();
        writer.EndTrack();
      }
      writer.EndDocument();
      failed = failed || writer.Failed();
    }
    (void)platform::CloseFile(created.file);
    (void)platform::RemoveByUtf8Name(temporary);
    if (failed) {
      state.SkipWithError("export failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * set.Vertices());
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
BENCHMARK(BM_ExportGpxDroppingRepeats)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_ExportGpxDroppingRepeatsWrittenTwice)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_ExportGeoPackage)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

}  // namespace
