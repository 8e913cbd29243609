#include "trackformat/track_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace trackformat {
namespace {

TEST(TrackFormatTest, RangeEdgesAreVertices) {
  const char* lines[] = {"T  N90.0000000 E179.9999999",
                         "T  N-9.0000000 E-99.9999999",
                         "T  N 0.0000000 E  0.0000000"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    VertexText v;
    EXPECT_EQ(ParseVertexLine(line, v), VertexCheck::Valid);
  }
}

TEST(TrackFormatTest, RoadNumberOnlyFromEightDigitsAtTheEnd) {
  const std::pair<const char*, std::optional<long>> cases[] = {
      {"ROUTE5339533945_00001234", 1234},
      {"_99999999", 99999999},
      {"A_B5339533945_00000000", 0},
      {"ROUTE5339533945_********", std::nullopt},  // out of 8 places
      {"ROUTE_1234567", std::nullopt},
      {"ROUTE_123456789", std::nullopt},
      {"ROUTE_0000123x", std::nullopt},
      {"ROUTE_00001234 x", std::nullopt},
      {"ROUTE00001234", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [title, number] : cases) {
    EXPECT_EQ(TitleRoadNumber(title), number) << title;
  }
}

}  // namespace
}  // namespace trackformat
