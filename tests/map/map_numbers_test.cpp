#include "map/map_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace maps {
namespace {

TEST(FixedDegreesTest, DigitsToTenMillionthsOfADegree) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"35.5801274", 355801274},  {"-0.1234567", -1234567},
      {"9.5", 95000000},          {"0", 0},
      {"180", 1800000000},        {"-179.9999999", -1799999999},
      {"12.34567895", 123456790}, {"-12.34567894", -123456789},
      {"43.99999999", 440000000},
  };
  for (const auto& [digits, expected] : cases) {
    EXPECT_EQ(FixedDegrees(digits), expected) << digits;
  }
}

}  // namespace
}  // namespace maps
