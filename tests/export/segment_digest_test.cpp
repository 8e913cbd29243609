#include "export/segment_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trkexport {
namespace {

struct Segment {
  std::string title;
  std::vector<std::pair<std::string, std::string>> vertices;
};

std::uint64_t DigestOf(const Segment& s) {
  SegmentDigest d;
  d.Begin(s.title);
  for (const auto& [lat, lon] : s.vertices) d.AddVertex({lat, lon});
  return d.Final();
}

TEST(SegmentDigestTest, SegmentsThatDifferAnywhereDiffer) {
  // Pairs whose bytes run together alike: the encoding keeps them apart.
  const std::pair<Segment, Segment> cases[] = {
      {{"R_1", {{"35.1", "139.1"}}}, {"R_1", {{"35.1", "139.2"}}}},
      {{"R_1", {{"35.1", "139.1"}}}, {"R_2", {{"35.1", "139.1"}}}},
      {{"R_1", {{"35.1", "139.1"}, {"35.2", "139.2"}}},
       {"R_1", {{"35.2", "139.2"}, {"35.1", "139.1"}}}},
      {{"R_1", {{"35.1", "139.1"}}}, {"R_1", {}}},
      {{"R_1", {{"35.1", "139.1"}, {"35.1", "139.1"}}},
       {"R_1", {{"35.1", "139.1"}}}},
      {{"R_135.1", {}}, {"R_1", {{"35.1", ""}}}},
      {{"", {{"35.1", "139.1"}}}, {"35.1,139.1;", {}}},
  };
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(a.title + " / " + b.title);
    EXPECT_EQ(DigestOf(a), DigestOf(a));
    EXPECT_NE(DigestOf(a), DigestOf(b));
  }
}

}  // namespace
}  // namespace trkexport
