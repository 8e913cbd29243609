// Running an exporter into a file and reading what it wrote (Written), and
// the track files it reads.
#ifndef ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_
#define ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_

#include <string>
#include <utility>
#include <vector>

#include "map/map_test_support.h"
#include "support/tree_support.h"

namespace testsupport {

// A track file's text: segments of a title and vertex lines.
inline std::string TrackText(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>>
        segments) {
  std::string text = FileHeader;
  for (const auto& [title, vertices] : segments) {
    text += Segment(title);
    for (const std::string& v : vertices) text += v + "\r\n";
  }
  return text;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_
