// Pieces of road data and track files for whole-run tests.
#ifndef ROAD2TRK_TESTS_E2E_TREE_SUPPORT_H_
#define ROAD2TRK_TESTS_E2E_TREE_SUPPORT_H_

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

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_E2E_TREE_SUPPORT_H_
