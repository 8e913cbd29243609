// Pieces of road data and track files for the tests of whole runs, of the
// converter (tests/e2e) and of the exporter (tests/export).
#ifndef ROAD2TRK_TESTS_TREE_SUPPORT_H_
#define ROAD2TRK_TESTS_TREE_SUPPORT_H_

#include <string>

namespace testsupport {

inline const char FileHeader[] =
    "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
    "WGS84\r\n";

// The segment header of a title (padded to 80 bytes).
inline std::string Segment(const std::string& title) {
  return "\r\nH  " + title + std::string(80 - title.size(), ' ') + "\r\n\r\n";
}

// A layer header line: datumCode, zone, recordCount, origin.
inline std::string Header(int recordCount, int datumCode, int zone,
                          double originX = 0, double originY = 0) {
  return "A B C 0 " + std::to_string(recordCount) + " " +
         std::to_string(datumCode) + " " + std::to_string(zone) + " 0 " +
         std::to_string(originX) + " " + std::to_string(originY) +
         " 0 0 0 0 0 0\r\n";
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

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_TREE_SUPPORT_H_
