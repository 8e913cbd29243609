// The closing summary: a run whose standard error is a terminal ends with a
// line of what it wrote; through a pipe or into a file nothing is added.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <string>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

// A pseudo-terminal stands for the terminal: POSIX only (the Windows
// console cannot be handed to a child under test).
#ifndef _WIN32
// Arcs and vertex lines in the track files of `folder`.
struct Written {
  int arcs = 0;
  int vertices = 0;
  int files = 0;
};
Written CountTrackFiles(const fs::path& folder) {
  Written w;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".trk") continue;
    ++w.files;
    const std::string text = ReadFile(e.path());
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + at, end - at);
      // Every segment has one title line; the header has two "H  " lines.
      if (line.starts_with("H  ") && line != "H  COORDINATE SYSTEM" &&
          line != "H  R DATUM") {
        ++w.arcs;
      }
      if (line.starts_with("T  N")) ++w.vertices;
      at = end + 2;
    }
  }
  return w;
}

std::string Grouped(int n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// `err` is `start` and then the seconds ("0.04") and " s" and the line end.
void ExpectEndsInSeconds(const std::string& err, const std::string& start) {
  ASSERT_EQ(err.substr(0, start.size()), start) << err;
  const std::string rest = err.substr(start.size());
  const std::size_t point = rest.find('.');
  const auto digits = [&](std::size_t from, std::size_t count) {
    return count > 0 && from + count <= rest.size() &&
           rest.find_first_not_of("0123456789", from) >= from + count;
  };
  EXPECT_TRUE(point != std::string::npos && digits(0, point) &&
              digits(point + 1, 2) && rest.substr(point + 3) == " s\r\n")
      << err;
}

// The sample, twice in one folder: the first run creates every track file,
// the second appends to each. The figures are those of the files; the
// Tokyo-datum notice comes first.
TEST(SummaryTest, OnATerminalTheRunSumsUpWhatItWrote) {
  ScratchFolder dir;
  fs::copy(ROAD2TRK_SAMPLE, dir.path(), fs::copy_options::recursive);
  RunOptions options;
  options.errorOnTerminal = true;
  options.threads = "1";
  const RunResult first =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
  ASSERT_EQ(first.status, 0) << first.err;
  const Written once = CountTrackFiles(dir.path());
  ASSERT_GT(once.vertices, once.arcs);  // the sample's roads have vertices
  const std::string files = std::to_string(once.files);
  const std::string written = TokyoNotice(2, 6) + "road2trk: 6 data sets, " +
                              Grouped(once.arcs) + " arcs and " +
                              Grouped(once.vertices) + " vertices written to " +
                              files + " track files (";
  ExpectEndsInSeconds(first.err, written + files + " new, 0 appended to) in ");

  // With workers, and with room for only a few track files held open at a
  // time: each file is counted once however often it is opened again.
  options.threads = "4";
  options.inChild = [] {
    rlimit lim{40, 40};
    setrlimit(RLIMIT_NOFILE, &lim);
  };
  const RunResult second =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
  ASSERT_EQ(second.status, 0) << second.err;
  const Written twice = CountTrackFiles(dir.path());
  EXPECT_EQ(twice.arcs, 2 * once.arcs);
  EXPECT_EQ(twice.files, once.files);
  // The run log tells the second run from the first, before the summary.
  const std::string again =
      "road2trk: 6 of 6 data sets had been converted into this folder "
      "before; their arcs are now in the track files more than once (see "
      "--resume)\r\n";
  ExpectEndsInSeconds(second.err, TokyoNotice(2, 6) + again +
                                      written.substr(TokyoNotice(2, 6).size()) +
                                      "0 new, " + files + " appended to) in ");
}
#endif

// Through a pipe the run ends with the notice alone, as a script reads it.
TEST(SummaryTest, ThroughAPipeNothingIsAdded) {
  ScratchFolder dir;
  fs::copy(ROAD2TRK_SAMPLE, dir.path(), fs::copy_options::recursive);
  const RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, TokyoNotice(2, 6));
}

}  // namespace
}  // namespace e2e
