#include "app/road2trk/run_report.h"

#include <gtest/gtest.h>

#include <string>

namespace road2trk {
namespace {

driver::RunReport Report(std::uint64_t dataSets, std::uint64_t tokyo,
                         track::TrackCounts written, double seconds) {
  driver::RunReport r;
  r.dataSets = dataSets;
  r.unshiftedTokyoDataSets = tokyo;
  r.written = written;
  r.seconds = seconds;
  return r;
}

TEST(RunReportTest, SummaryCountsInWords) {
  struct Case {
    driver::RunReport report;
    const char* text;
  };
  const Case cases[] = {
      {Report(6, 2, {255, 2619, 27, 0}, 0.04),
       "6 data sets, 255 arcs and 2,619 vertices written to 27 track files "
       "(27 new, 0 appended to) in 0.04 s"},
      // One of each is singular; thousands are grouped; seconds are
      // rounded to the hundredth.
      {Report(1, 0, {1, 1, 0, 1}, 1234.567),
       "1 data set, 1 arc and 1 vertex written to 1 track file (0 new, 1 "
       "appended to) in 1,234.57 s"},
      {Report(0, 0, {}, 0.004),
       "0 data sets, 0 arcs and 0 vertices written to 0 track files (0 new, 0 "
       "appended to) in 0.00 s"},
      {Report(1000, 0, {1234567, 5000000000, 999, 1001}, 9.996),
       "1,000 data sets, 1,234,567 arcs and 5,000,000,000 vertices written to "
       "2,000 track files (999 new, 1,001 appended to) in 10.00 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClosingSummary(c.report), c.text);
  }
}

TEST(RunReportTest, NoticeOnlyForUnshiftedTokyoDataUnlessStated) {
  driver::RunSettings plain;
  driver::RunSettings stated;
  stated.datumShiftStated = true;
  const driver::RunReport tokyo = Report(6, 2, {}, 0);
  EXPECT_EQ(TokyoDatumNotice(tokyo, plain),
            "Tokyo-datum data sets converted without a datum shift: 2 of 6; "
            "their tracks lie 400 to 500 m from WGS 84 (see --datum-shift)");
  EXPECT_EQ(TokyoDatumNotice(tokyo, stated), "");
  EXPECT_EQ(TokyoDatumNotice(Report(6, 0, {}, 0), plain), "");
}

}  // namespace
}  // namespace road2trk
