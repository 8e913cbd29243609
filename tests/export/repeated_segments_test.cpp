#include "export/repeated_segments.h"

#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"

namespace trkexport {
namespace {

using testsupport::TrackText;

// Writes down what a reader hands over: S<title> V<lat>,<lon> E.
class Recorder : public TrackVisitor {
 public:
  std::string log;
  void BeginSegment(std::string_view title) override {
    log += "S<";
    log += title;
    log += "> ";
  }
  void AddVertex(const VertexText& v) override {
    log += 'V';
    log += v.latitude;
    log += ',';
    log += v.longitude;
    log += ' ';
  }
  void EndSegment() override { log += "E "; }
};

std::optional<ReadFailure> Read(const std::string& text,
                                TrackVisitor& visitor) {
  testsupport::ScratchFolder folder;
  testsupport::WriteFile(folder.path() / "ROUTE.trk", text);
  return ReadTrackFile(folder / "ROUTE.trk", visitor);
}

const std::pair<std::string, std::vector<std::string>> A = {
    "ROUTE_1", {"T  N35.0000000 E139.0000000", "T  N35.0000100 E139.0000100"}};
const std::pair<std::string, std::vector<std::string>> B = {"ROUTE_2", {}};
// A's title with other points, and A's points under another title: neither
// repeats A.
const std::pair<std::string, std::vector<std::string>> AMoved = {
    "ROUTE_1", {"T  N35.0000000 E139.0000000", "T  N35.0000100 E139.0000200"}};
const std::pair<std::string, std::vector<std::string>> ARenamed = {"ROUTE_9",
                                                                   A.second};

// A file written twice, read through a counter with digests of `kind`.
void CountsRepeats(DigestKind kind) {
  std::string once = TrackText({A, B, AMoved, ARenamed});
  // A second run appends the same segments after the first's.
  std::string twice =
      once + once.substr(std::string(testsupport::TrackHeader).size());
  Recorder plain;
  RepeatCounter counter(kind, &plain);
  ASSERT_EQ(Read(twice, counter), std::nullopt);
  EXPECT_EQ(counter.Segments(), 8u);
  EXPECT_EQ(counter.Repeats(), 4u);
  EXPECT_EQ(
      counter.RepeatFlags(),
      (std::vector<bool>{false, false, false, false, true, true, true, true}));
  // Every segment is handed on.
  Recorder all;
  ASSERT_EQ(Read(twice, all), std::nullopt);
  EXPECT_EQ(plain.log, all.log);

  // The filter hands on the file as it was written once.
  Recorder filtered;
  RepeatFilter filter(filtered, counter.RepeatFlags());
  ASSERT_EQ(Read(twice, filter), std::nullopt);
  Recorder first;
  ASSERT_EQ(Read(once, first), std::nullopt);
  EXPECT_EQ(filtered.log, first.log);
}

TEST(RepeatCounterTest, CountsSegmentsThatRepeatEarlierOnesOfTheFile) {
  for (DigestKind kind : {DigestKind::Fast, DigestKind::Strong}) {
    SCOPED_TRACE(kind == DigestKind::Fast ? "fast" : "strong");
    CountsRepeats(kind);
  }
}

TEST(RepeatCounterTest, RepeatsInsideOneRunCountToo) {
  // The same arc twice in a row, then once more after another.
  RepeatCounter counter(DigestKind::Strong, nullptr);
  ASSERT_EQ(Read(TrackText({B, B, A, B}), counter), std::nullopt);
  EXPECT_EQ(counter.Repeats(), 2u);
  EXPECT_EQ(counter.RepeatFlags(),
            (std::vector<bool>{false, true, false, true}));
  // A segment past the flags (the file grew since) is handed on.
  Recorder r;
  RepeatFilter filter(r, counter.RepeatFlags());
  ASSERT_EQ(Read(TrackText({B, B, A, B, B}), filter), std::nullopt);
  EXPECT_EQ(r.log,
            "S<ROUTE_2> E S<ROUTE_1> V35.0000000,139.0000000 "
            "V35.0000100,139.0000100 E S<ROUTE_2> E ");
}

}  // namespace
}  // namespace trkexport
