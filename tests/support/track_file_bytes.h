// A track file's bytes as road2trk writes them and trkexport reads them,
// written out by hand: the one copy of the layout the tests compare with,
// the writer's (tests/track) and the reader's (tests/trackformat) alike,
// and the pieces the tests of whole runs (tests/e2e, tests/export) build
// their expected files from.
#ifndef ROAD2TRK_TESTS_SUPPORT_TRACK_FILE_BYTES_H_
#define ROAD2TRK_TESTS_SUPPORT_TRACK_FILE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline const char FileHeader[] =
    "H  COORDINATE SYSTEM\r\n"
    "U  LAT LON DEG\r\n"
    "\r\n"
    "H  R DATUM\r\n"
    "M  G WGS84\r\n";

// The segment header of a title (padded to 80 bytes).
inline std::string Segment(const std::string& title) {
  return "\r\nH  " + title + std::string(80 - title.size(), ' ') + "\r\n\r\n";
}

// True when `bytes` is `before`, then whole segments: each an empty line,
// "H  " with an 80-byte title, an empty line and 27-byte vertex lines
// "T  N...", every line ending in CR LF.
inline bool HoldsWholeSegments(const std::string& bytes,
                               const std::string& before) {
  if (bytes.compare(0, before.size(), before) != 0) return false;
  constexpr std::size_t TitleLines = 2 + 3 + 80 + 2 + 2;
  constexpr std::size_t VertexLine = 27 + 2;
  std::size_t at = before.size();
  while (at < bytes.size()) {
    if (bytes.size() - at < TitleLines ||
        bytes.compare(at, 5, "\r\nH  ") != 0 ||
        bytes.compare(at + 85, 4, "\r\n\r\n") != 0) {
      return false;
    }
    at += TitleLines;
    while (at < bytes.size() && bytes[at] == 'T') {
      if (bytes.size() - at < VertexLine || bytes.compare(at, 4, "T  N") != 0 ||
          bytes.compare(at + 27, 2, "\r\n") != 0) {
        return false;
      }
      at += VertexLine;
    }
  }
  return true;
}

// A small track file, byte for byte: three segments, one with vertices of
// every sign, width and range edge, one without vertices under a title in
// code page 932, one with a single vertex.
inline const char SampleTrackFile[] =
    "H  COORDINATE SYSTEM\r\n"
    "U  LAT LON DEG\r\n"
    "\r\n"
    "H  R DATUM\r\n"
    "M  G WGS84\r\n"
    "\r\n"
    "H  ROUTE5339533945_00001234                                               "
    "         \r\n"
    "\r\n"
    "T  N35.6812345 E139.7671234\r\n"
    "T  N-9.5000000 E -0.0000001\r\n"
    "T  N 0.0000000 E-99.1234567\r\n"
    "T  N90.0000000 E179.9999999\r\n"
    "\r\n"
    "H  \x8d\x91\x93\xb9\x82P\x8d\x86set02_00000001                            "
    "                              \r\n"
    "\r\n"
    "\r\n"
    "H  A_B5339533945_00000000                                                 "
    "         \r\n"
    "\r\n"
    "T  N 0.5000000 E  0.0000001\r\n";

// What the sample holds, as road2trk's writer is given it: each segment's
// title (before its padding to 80 bytes) and vertices in degrees.
struct SampleVertex {
  double latitude;
  double longitude;
};
struct SampleSegment {
  std::string title;
  std::vector<SampleVertex> vertices;
};
inline const std::vector<SampleSegment> SampleSegments = {
    {"ROUTE5339533945_00001234",
     {{35.6812345, 139.7671234},
      {-9.5, -0.0000001},
      {0.0, -99.1234567},
      {90.0, 179.9999999}}},
    {"\x8d\x91\x93\xb9\x82P\x8d\x86set02_00000001", {}},
    {"A_B5339533945_00000000", {{0.5, 0.0000001}}},
};

// Where each of the sample's segments begins: the offset of its title
// line's first byte.
inline const std::vector<std::uint64_t> SampleSegmentOffsets = {66, 271, 360};

// What a reader of the sample hands on, as a Recorder writes it down
// (trackformat/track_recorder.h): titles without their trailing blanks,
// the digits without their leading blanks.
inline const char SampleReading[] =
    "S<ROUTE5339533945_00001234> V35.6812345,139.7671234 "
    "V-9.5000000,-0.0000001 V0.0000000,-99.1234567 V90.0000000,179.9999999 E "
    "S<\x8d\x91\x93\xb9\x82P\x8d\x86set02_00000001> E "
    "S<A_B5339533945_00000000> V0.5000000,0.0000001 E ";

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_TRACK_FILE_BYTES_H_
