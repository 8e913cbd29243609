#include "export/repeated_segments.h"

#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"
#include "trackformat/track_recorder.h"

namespace trkexport {
namespace {

using testsupport::Recorder;
using testsupport::TrackText;

// A track file of its own for each text.
class TrackFiles {
 public:
  std::string Of(const std::string& text) {
    std::string name = folder_ / ("ROUTE" + std::to_string(++files_) + ".trk");
    testsupport::WriteFile(name, text);
    return name;
  }

 private:
  testsupport::ScratchFolder folder_;
  int files_ = 0;
};

std::optional<ReadFailure> Read(const std::string& path,
                                TrackVisitor& visitor) {
  return ReadTrackFile(path, visitor);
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

// A file written twice, read through a counter that checks `check`.
void CountsRepeats(RepeatCheck check) {
  TrackFiles files;
  std::string once = files.Of(TrackText({A, B, AMoved, ARenamed}));
  // A second run appends the same segments after the first's.
  std::string twice =
      files.Of(TrackText({A, B, AMoved, ARenamed}) +
               TrackText({A, B, AMoved, ARenamed})
                   .substr(std::string(testsupport::FileHeader).size()));
  Recorder plain;
  RepeatCounter counter(check, twice, &plain);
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
  for (RepeatCheck check : {RepeatCheck::Digest, RepeatCheck::Text}) {
    SCOPED_TRACE(check == RepeatCheck::Digest ? "digest" : "text");
    CountsRepeats(check);
  }
}

TEST(RepeatCounterTest, RepeatsInsideOneRunCountToo) {
  // The same arc twice in a row, then once more after another.
  TrackFiles files;
  std::string path = files.Of(TrackText({B, B, A, B}));
  RepeatCounter counter(RepeatCheck::Text, path, nullptr);
  ASSERT_EQ(Read(path, counter), std::nullopt);
  EXPECT_EQ(counter.Repeats(), 2u);
  EXPECT_EQ(counter.RepeatFlags(),
            (std::vector<bool>{false, true, false, true}));
  // A segment past the flags (the file grew since) is handed on.
  Recorder r;
  RepeatFilter filter(r, counter.RepeatFlags());
  ASSERT_EQ(Read(files.Of(TrackText({B, B, A, B, B})), filter), std::nullopt);
  EXPECT_EQ(r.log,
            "S<ROUTE_2> E S<ROUTE_1> V35.0000000,139.0000000 "
            "V35.0000100,139.0000100 E S<ROUTE_2> E ");
}

std::uint64_t OneDigest(std::uint64_t) { return 7; }

TEST(RepeatCounterTest, SegmentsThatShareADigestAreDroppedOnlyByTheirText) {
  // Every digest made one, as if they all collided: the digest alone takes
  // every segment after the first for a repeat; the text tells the real
  // repeats (A and B again) from the others. In the second file the
  // repeats are appended with LF line ends and titles not padded: the same
  // text to the reader.
  const std::string body =
      TrackText({A, B}).substr(std::string(testsupport::FileHeader).size());
  std::string plainBody;
  for (std::size_t at = 0; at < body.size();) {
    std::size_t end = body.find("\r\n", at);
    std::string line = body.substr(at, end - at);
    if (line.substr(0, 3) == "H  ") line.erase(line.find_last_not_of(' ') + 1);
    plainBody += line + "\n";
    at = end + 2;
  }
  const std::string first = TrackText({A, B, AMoved, ARenamed});
  TrackFiles files;
  for (const std::string& path :
       {files.Of(first + body), files.Of(first + plainBody)}) {
    SCOPED_TRACE(path);
    RepeatCounter byDigest(RepeatCheck::Digest, path, nullptr);
    byDigest.SetDigestHook(OneDigest);
    ASSERT_EQ(Read(path, byDigest), std::nullopt);
    EXPECT_EQ(byDigest.Repeats(), 5u);
    RepeatCounter byText(RepeatCheck::Text, path, nullptr);
    byText.SetDigestHook(OneDigest);
    ASSERT_EQ(Read(path, byText), std::nullopt);
    EXPECT_EQ(byText.RepeatFlags(),
              (std::vector<bool>{false, false, false, false, true, true}));
  }
}

}  // namespace
}  // namespace trkexport
