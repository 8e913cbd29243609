#include "export/progress_line.h"

#include <gtest/gtest.h>

namespace trkexport {
namespace {

using std::chrono::milliseconds;

TEST(ProgressTextTest, CountsAreGroupedInThousands) {
  EXPECT_EQ(ProgressText(812, 2553, 6412003),
            "trkexport: 812 of 2,553 files, 6,412,003 vertices");
  EXPECT_EQ(ProgressText(0, 1, 999), "trkexport: 0 of 1 files, 999 vertices");
  EXPECT_EQ(ProgressText(1000, 1000, 1000000000000),
            "trkexport: 1,000 of 1,000 files, 1,000,000,000,000 vertices");
}

std::string* written = nullptr;
void Record(const std::string& text) { *written += text; }
ProgressLine::Clock::time_point now;
ProgressLine::Clock::time_point Now() { return now; }

// What the line writes, tick by tick, on a clock the test moves.
TEST(ProgressLineTest, DrawnAfterASecondRewrittenInPlaceAndErased) {
  std::string out;
  written = &out;
  const auto start = ProgressLine::Clock::time_point{} + milliseconds(5000);
  {
    ProgressLine line(true, start);
    line.SetWriter(Record);
    line.SetClock(Now);
    now = start;
    EXPECT_EQ(ProgressLine::Current(), &line);
    line.BeginReading(12);
    for (int i = 0; i < 9; ++i) line.FileDone();
    now = start + milliseconds(999);
    line.Tick();
    EXPECT_EQ(out, "");
    now = start + milliseconds(1000);
    line.Tick();
    EXPECT_EQ(out, "\rtrkexport: 9 of 12 files, 0 vertices");
    out.clear();
    now = start + milliseconds(1099);
    line.FileDone();
    line.Tick();  // too soon to draw again
    EXPECT_EQ(out, "");
    now = start + milliseconds(1100);
    line.Tick();
    EXPECT_EQ(out, "\rtrkexport: 10 of 12 files, 0 vertices");
    out.clear();
    // A second reading starts again from nothing: the shorter line covers
    // the longer one's end with blanks.
    line.BeginReading(12);
    now = start + milliseconds(1200);
    line.Tick();
    EXPECT_EQ(out,
              "\rtrkexport: 0 of 12 files, 0 vertices" + std::string(1, ' '));
    out.clear();
    line.Erase();
    EXPECT_EQ(out, "\r" + std::string(37, ' ') + "\r");
    out.clear();
    line.Erase();  // nothing left to erase
    EXPECT_EQ(out, "");
    // Drawn again at once below a line written meanwhile.
    now = start + milliseconds(1201);
    line.Tick();
    EXPECT_EQ(out, "\rtrkexport: 0 of 12 files, 0 vertices");
    out.clear();
  }
  // The end erases it.
  EXPECT_EQ(out, "\r" + std::string(36, ' ') + "\r");
  EXPECT_EQ(ProgressLine::Current(), nullptr);
  written = nullptr;
}

TEST(ProgressLineTest, NothingWhenStandardErrorIsNoTerminal) {
  std::string out;
  written = &out;
  const auto start = ProgressLine::Clock::time_point{};
  {
    ProgressLine line(false, start);
    line.SetWriter(Record);
    line.SetClock(Now);
    EXPECT_EQ(ProgressLine::Current(), nullptr);
    line.BeginReading(2);
    line.FileDone();
    now = start + milliseconds(5000);
    line.Tick();
  }
  EXPECT_EQ(out, "");
  written = nullptr;
}

}  // namespace
}  // namespace trkexport
