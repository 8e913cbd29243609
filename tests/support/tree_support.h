// Pieces of road data and track files for the tests of whole runs, of the
// converter (tests/e2e) and of the exporter (tests/export); the track
// files' pieces are track_file_bytes.h's.
#ifndef ROAD2TRK_TESTS_SUPPORT_TREE_SUPPORT_H_
#define ROAD2TRK_TESTS_SUPPORT_TREE_SUPPORT_H_

#include <string>

#include "support/track_file_bytes.h"

namespace testsupport {

// A layer header line: datumCode, zone, recordCount, origin.
inline std::string Header(int recordCount, int datumCode, int zone,
                          double originX = 0, double originY = 0) {
  return "A B C 0 " + std::to_string(recordCount) + " " +
         std::to_string(datumCode) + " " + std::to_string(zone) + " 0 " +
         std::to_string(originX) + " " + std::to_string(originY) +
         " 0 0 0 0 0 0\r\n";
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_TREE_SUPPORT_H_
