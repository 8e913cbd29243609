// The bundled sample converted by road2trk, for the tests that check what
// trkexport makes of a real tree (clients_test, html_map_browser_test):
// the tree, and its track files as the tests read them on their own, not
// through trkexport's reader. The test's target defines ROAD2TRK_SAMPLE
// (the sample's folder) and ROAD2TRK_BINARY (road2trk).
#ifndef ROAD2TRK_TESTS_EXPORT_CONVERTED_SAMPLE_H_
#define ROAD2TRK_TESTS_EXPORT_CONVERTED_SAMPLE_H_

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_converter.h"
#include "support/test_support.h"

namespace testsupport {

struct SamplePoint {
  double lat;
  double lon;
};
struct SampleTrackSegment {
  std::string title;  // its code page 932 bytes, trailing blanks removed
  std::vector<SamplePoint> points;
};
struct SampleTrack {
  std::filesystem::path file;
  std::vector<SampleTrackSegment> segments;
  std::size_t Vertices() const {
    std::size_t n = 0;
    for (const SampleTrackSegment& s : segments) n += s.points.size();
    return n;
  }
};

// A track file's segments: the lines after the five of the header, "H  "
// and a title, "T  N" and a vertex.
inline SampleTrack ReadSampleTrack(const std::filesystem::path& file) {
  SampleTrack track{file, {}};
  std::istringstream in(ReadFile(file));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n <= 5) continue;
    if (line.rfind("H  ", 0) == 0) {
      std::string title = line.substr(3);
      title.erase(title.find_last_not_of(' ') + 1);
      track.segments.push_back({title, {}});
    } else if (line.rfind("T  N", 0) == 0) {
      track.segments.back().points.push_back(
          {std::stod(line.substr(4, 10)), std::stod(line.substr(16))});
    }
  }
  return track;
}

struct ConvertedSample {
  std::filesystem::path tree;
  std::vector<SampleTrack> tracks;  // in the order of their file names
  std::string failure;              // empty when road2trk converted it
};

// Copies the sample into `folder`/tree, converts it there with road2trk and
// reads the track files it wrote.
inline ConvertedSample ConvertSample(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  ConvertedSample sample{folder / "tree", {}, {}};
  fs::copy(ROAD2TRK_SAMPLE, sample.tree, fs::copy_options::recursive);
  RunResult r = RunConverter(ROAD2TRK_BINARY, sample.tree.string(), "0\r\n");
  if (r.status != 0) {
    sample.failure =
        "road2trk ended with " + std::to_string(r.status) + ": " + r.err;
    return sample;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(sample.tree)) {
    if (e.path().extension() == ".trk") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) {
              return a.filename().string() < b.filename().string();
            });
  for (const fs::path& f : files) sample.tracks.push_back(ReadSampleTrack(f));
  return sample;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_CONVERTED_SAMPLE_H_
