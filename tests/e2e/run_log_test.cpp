// The run log of the output folder: what each run converted, read back
// line by line (the start times differ from run to run, so lines are parsed,
// not compared as bytes), and the lines a run ends with when the log held
// its data sets before, or a shift other than its own.
#include "track/run_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/whole_run.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#define XXH_INLINE_ALL
#include "xxhash.h"

namespace e2e {
namespace {

using testsupport::RunLogFileName;

std::uint64_t Xxh3(std::string_view bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

const std::string Names = "x,1,1,A\r\nx,2,1,B\r\nx,3,1,C\r\n";
const std::string Arcs =
    "L R 1 2\r\n-1200 3400\r\n-1100 3500\r\n"
    "L R 2 3\r\n500 -800\r\n520 -790\r\n540 -780\r\n"
    "L R 3 1\r\n2000 2000\r\n";

// Folder f: a Tokyo-datum sub-folder listed twice and a JGD2000 one.
TreeFiles Tree() {
  return {
      {"dir1.txt", "f\r\n"},
      {"f/dir2.txt", "tokyo\r\njgd\r\ntokyo\r\n"},
      {"f/tokyo/road/road.atr", Header(3, 0, 9) + Names},
      {"f/tokyo/road/roadntwk.arc", Header(3, 0, 9) + Arcs},
      {"f/jgd/road/road.atr", Header(3, 1, 9) + Names},
      {"f/jgd/road/roadntwk.arc", Header(3, 1, 9) + Arcs},
  };
}

std::string Doubled(int before, int all) {
  return "road2trk: " + std::to_string(before) + " of " + std::to_string(all) +
         " data sets had been converted into this folder before; their arcs "
         "are now in the track files more than once (see --resume)\r\n";
}

track::RunLog LogOf(const fs::path& folder) {
  const std::string bytes = ReadFile(folder / RunLogFileName);
  EXPECT_TRUE(bytes.starts_with(std::string(track::RunLogHeader) + "\r\n"));
  track::RunLog log = track::ParseRunLog(bytes);
  EXPECT_EQ(log.damagedLines, 0u);
  EXPECT_FALSE(log.lastLineOpen);
  return log;
}

// What a line says, the start time and digest aside.
std::string Said(const track::RunLogEntry& e) {
  std::string shift = e.shift == track::LoggedShift::None      ? "none"
                      : e.shift == track::LoggedShift::Helmert ? "helmert"
                                                               : "grid";
  return e.folder + " " + e.subFolder + " " + std::to_string(e.occurrence) +
         " " + (e.arcs ? std::to_string(*e.arcs) : "complete") + " " +
         (e.tokyo ? "TOKYO " : "JGD2000 ") + shift + " " +
         std::to_string(e.answer);
}

std::vector<std::string> SaidOf(const track::RunLog& log) {
  std::vector<std::string> said;
  for (const track::RunLogEntry& e : log.entries) said.push_back(Said(e));
  return said;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

RunResult RunIn(const fs::path& dir, const std::string& threads,
                std::vector<std::string> arguments = {}) {
  RunOptions options;
  options.threads = threads;
  options.arguments = std::move(arguments);
  return RunConverter(ROAD2TRK_BINARY, dir.string(), "0\n", options);
}

#ifdef _WIN32
constexpr int FolderAsTrackFile = 10;
#else
constexpr int FolderAsTrackFile = 39;
#endif

class RunLogTest : public ::testing::TestWithParam<const char*> {};

// A second run in the folder is told, after the Tokyo notice; both runs'
// data sets are logged, each with the digest of its road files.
TEST_P(RunLogTest, ASecondRunIsToldAndEveryRunLogged) {
  ScratchFolder dir;
  for (const auto& [name, bytes] : Tree()) WriteFile(dir.path() / name, bytes);
  RunResult r = RunIn(dir.path(), GetParam());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, TokyoNotice(2, 3));
  const std::vector<std::string> once = {"f tokyo 1 complete TOKYO none 0",
                                         "f jgd 1 complete JGD2000 none 0",
                                         "f tokyo 2 complete TOKYO none 0"};
  track::RunLog log = LogOf(dir.path());
  EXPECT_EQ(SaidOf(log), once);
  ASSERT_EQ(log.entries.size(), 3u);
  const std::string atr = Header(3, 0, 9) + Names;
  const std::string arc = Header(3, 0, 9) + Arcs;
  EXPECT_EQ(log.entries[0].digest,
            (track::RoadFilesDigest{Xxh3(atr + arc), atr.size(), arc.size()}));
  EXPECT_EQ(log.entries[2].digest, log.entries[0].digest);
  EXPECT_NE(log.entries[1].digest, log.entries[0].digest);
  for (const track::RunLogEntry& e : log.entries) {
    EXPECT_EQ(e.started, log.entries[0].started);
  }

  r = RunIn(dir.path(), GetParam());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, TokyoNotice(2, 3) + Doubled(3, 3));
  log = LogOf(dir.path());
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(SaidOf(log), twice);
}

// A run that stops on a missing folder logs the data sets it converted; the
// run after the list is mended counts them, and only them.
TEST_P(RunLogTest, AStoppedRunThenAMendedOne) {
  ScratchFolder dir;
  for (const auto& [name, bytes] : Tree()) WriteFile(dir.path() / name, bytes);
  WriteFile(dir.path() / "dir1.txt", "f\r\ng\r\n");
  const std::vector<std::string> shift = {"--datum-shift", "none"};
  RunResult r = RunIn(dir.path(), GetParam(), shift);
  ASSERT_EQ(r.status, 29) << r.err;
  // The diagnostic and the system's message for it, nothing after them.
  EXPECT_TRUE(r.err.starts_with("road2trk: severe (29)")) << r.err;
  EXPECT_EQ(Lines(r.err), 2u) << r.err;
  EXPECT_EQ(LogOf(dir.path()).entries.size(), 3u);

  WriteFile(dir.path() / "g/dir2.txt", "jgd\r\n");
  WriteFile(dir.path() / "g/jgd/road/road.atr", Header(3, 1, 9) + Names);
  WriteFile(dir.path() / "g/jgd/road/roadntwk.arc", Header(3, 1, 9) + Arcs);
  r = RunIn(dir.path(), GetParam(), shift);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, Doubled(3, 4));
  const track::RunLog log = LogOf(dir.path());
  ASSERT_EQ(log.entries.size(), 7u);
  EXPECT_EQ(Said(log.entries[6]), "g jgd 1 complete JGD2000 none 0");

  // Stopped again, at the same place: the closing line follows the
  // diagnostic and its second line.
  WriteFile(dir.path() / "dir1.txt", "f\r\nh\r\n");
  r = RunIn(dir.path(), GetParam(), shift);
  EXPECT_EQ(r.status, 29);
  EXPECT_TRUE(r.err.starts_with("road2trk: severe (29)")) << r.err;
  EXPECT_TRUE(r.err.ends_with(Doubled(3, 3))) << r.err;
  EXPECT_EQ(Lines(r.err), 3u) << r.err;
}

// A run whose Tokyo-datum data sets are shifted otherwise than those the log
// holds is told so, last but for the summary: after the grid's line and the
// doubled run's.
TEST_P(RunLogTest, ADifferentShiftIsTold) {
  ScratchFolder work;
  WriteFile(work.path() / "grid.par", "header\r\nheader\r\n53394611 1 1\r\n");
  const std::string grid = (work.path() / "grid.par").string();
  const std::string outside =
      "road2trk: 12 vertices lie outside the grid and got the "
      "three-parameter shift\r\n";
  const std::string farApart = "; they lie 400 to 500 m from this run's\r\n";
  const std::string mixed =
      "road2trk: this folder also holds Tokyo-datum tracks converted with ";
  struct Step {
    std::vector<std::string> options;
    std::string err;  // after the first step
  };
  const std::vector<std::vector<Step>> cases = {
      {{{"--datum-shift", "helmert"}, ""},
       {{},
        TokyoNotice(2, 3) + Doubled(3, 3) + mixed + "--datum-shift helmert" +
            farApart},
       {{"--datum-grid", grid},
        outside + Doubled(3, 3) + mixed + "no datum shift" + farApart}},
      {{{"--datum-shift", "helmert"}, ""},
       {{"--datum-grid", grid},
        outside + Doubled(3, 3) + mixed +
            "--datum-shift helmert; they lie up to about 10 m apart\r\n"},
       {{"--datum-shift", "helmert"},
        Doubled(3, 3) + mixed + "--datum-grid " + grid +
            "; they lie up to about 10 m apart\r\n"},
       {{"--datum-shift", "none"},
        Doubled(3, 3) + mixed + "--datum-shift helmert" + farApart}},
  };
  for (const std::vector<Step>& steps : cases) {
    const fs::path dir = work.path() / "data";
    fs::remove_all(dir);
    for (const auto& [name, bytes] : Tree()) WriteFile(dir / name, bytes);
    for (const Step& step : steps) {
      SCOPED_TRACE(testing::PrintToString(step.options));
      RunResult r = RunIn(dir, GetParam(), step.options);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, step.err);
    }
  }
}

// A run that ends inside a data set logs the arcs before the one it was at,
// an unnamed one it did not write among them, with the digest of the bytes
// read up to their end: arc 4's file is a folder, which fails its scan (39;
// Windows refuses to open it, 10) when the arc opens it, at one thread and
// with workers alike.
TEST_P(RunLogTest, ARunThatEndsInsideADataSetLogsItsWholeArcs) {
  ScratchFolder dir;
  const std::string atr = Header(3, 1, 9) + Names;
  const std::string first3 =
      "L R 1 1\r\n1 1\r\nL R 9 2\r\n2 2\r\n3 3\r\nL R 2 1\r\n4 4\r\n";
  const std::string arc =
      Header(5, 1, 9) + first3 + "L R 3 1\r\n5 5\r\nL R 1 1\r\n6 6\r\n";
  for (const auto& [name, bytes] : TreeFiles{{"dir1.txt", "f\r\n"},
                                             {"f/dir2.txt", "s\r\n"},
                                             {"f/s/road/road.atr", atr},
                                             {"f/s/road/roadntwk.arc", arc}}) {
    WriteFile(dir.path() / name, bytes);
  }
  fs::create_directory(dir.path() / "C.trk");
  RunResult r = RunIn(dir.path(), GetParam());
  EXPECT_EQ(r.status, FolderAsTrackFile) << r.err;
  track::RunLog log = LogOf(dir.path());
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(Said(log.entries[0]), "f s 1 3 JGD2000 none 0");
  EXPECT_EQ(log.entries[0].digest,
            (track::RoadFilesDigest{Xxh3(atr + Header(5, 1, 9) + first3),
                                    atr.size(), arc.size()}));

  // Failing at its first arc, a data set has nothing to log.
  fs::remove(dir.path() / RunLogFileName);
  for (const char* name : {"A.trk", "B.trk", "C.trk"}) {
    fs::remove(dir.path() / name);
  }
  fs::create_directory(dir.path() / "A.trk");
  r = RunIn(dir.path(), GetParam());
  EXPECT_EQ(r.status, FolderAsTrackFile) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / RunLogFileName));
}

INSTANTIATE_TEST_SUITE_P(Threads, RunLogTest, ::testing::Values("1", "4"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) + "Threads";
                         });

#ifndef _WIN32
// A log that cannot be appended to (here: the file size limit) ends the
// run with 38 once every arc is in its file, the log left as it was and
// the journal kept: the next run takes the whole run back first, then
// converts as into a fresh folder.
TEST(RunLogFailureTest, ALogThatCannotBeAppendedEndsTheRunWith38) {
  ScratchFolder dir;
  for (const auto& [name, bytes] : Tree()) WriteFile(dir.path() / name, bytes);
  // A log larger than the limit, its only line written by hand.
  const std::string log = std::string(track::RunLogHeader) + "\r\n" +
                          std::string(5000, 'x') + "\r\n";
  WriteFile(dir.path() / RunLogFileName, log);
  RunOptions limited;
  limited.arguments = {"--datum-shift", "none"};
  limited.inChild = [] {
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
  };
  RunResult r =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", limited);
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err, "road2trk: severe (38): error during write, unit 40, file " +
                       (dir.path() / RunLogFileName).string() +
                       "\r\nroad2trk: " + std::strerror(EFBIG) + "\r\n");
  EXPECT_EQ(ReadFile(dir.path() / RunLogFileName), log);
  // The journal kept names the log beside the track files.
  const std::string journal = ReadFile(dir.path() / "road2trk.journal");
  EXPECT_NE(journal.find(RunLogFileName), std::string::npos) << journal;
  EXPECT_TRUE(fs::exists(dir.path() / "A.trk"));

  r = RunIn(dir.path(), "", {"--datum-shift", "none"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "road2trk: an earlier run in this folder ended without "
            "finishing; its arcs were taken back out of 3 track files (3 "
            "removed)\r\n");
  ScratchFolder free;
  for (const auto& [name, bytes] : Tree()) WriteFile(free.path() / name, bytes);
  ASSERT_EQ(RunIn(free.path(), "", {"--datum-shift", "none"}).status, 0);
  EXPECT_EQ(testsupport::FilesIn(dir.path()),
            testsupport::FilesIn(free.path()));
  // The log: the line written by hand, then the second run's alone.
  const track::RunLog after =
      track::ParseRunLog(ReadFile(dir.path() / RunLogFileName));
  EXPECT_EQ(after.damagedLines, 1u);
  EXPECT_EQ(after.entries.size(), 3u);
}
#endif

}  // namespace
}  // namespace e2e
