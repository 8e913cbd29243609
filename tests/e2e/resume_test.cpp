// --resume after a run that stopped: the track files end byte for byte as
// one uninterrupted run leaves them, whenever and however the run stopped
// (an interrupt between data sets, inside one, inside an arc; a kill that no
// handler sees; a missing folder or a bad record mended), at one thread and
// with workers; and the refusals, each before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/whole_run.h"
#include "track/run_log.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>
#endif

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;
using testsupport::RunLogFileName;

// Sub-folder s1 leaves the selector 1 to the run: s2's name records give
// none of their own and are stored only on it. s3's arcs give null items
// that keep the values of the arc before: road number and easting. s1 is
// listed twice. Road 9 has no name (written with the answer 1).
const std::string S2Arcs = Header(4, 1, 9) +
                           "L R 2 3\r\n10 20\r\n11 21\r\n12 22\r\n"
                           "L R 3 2\r\n30 40\r\n31 41\r\n"
                           "L R 2 4\r\n50 60\r\n51 61\r\n52 62\r\n53 63\r\n"
                           "L R 9 2\r\n70 80\r\n71 81\r\n";
const std::string S3Arcs = Header(3, 0, 9) +
                           "L R 4 2\r\n100 200\r\n101 201\r\n"
                           "L R ,,2\r\n,300\r\n,,\r\n"
                           "L R 5 1\r\n103 203\r\n";

TreeFiles Tree() {
  return {
      {"dir1.txt", "f\r\n"},
      {"f/dir2.txt", "s1\r\ns2\r\ns3\r\ns1\r\n"},
      {"f/s1/road/road.atr", Header(2, 1, 9) + "x,1,1,A\r\nx,7,,G\r\n"},
      {"f/s1/road/roadntwk.arc",
       Header(2, 1, 9) + "L R 1 2\r\n1 2\r\n3 4\r\nL R 7 1\r\n5 6\r\n"},
      {"f/s2/road/road.atr", Header(2, 1, 9) + "x,2,,B\r\nx,3,,C\r\n"},
      {"f/s2/road/roadntwk.arc", S2Arcs},
      {"f/s3/road/road.atr", Header(2, 0, 9) + "x,4,1,D\r\nx,5,1,E\r\n"},
      {"f/s3/road/roadntwk.arc", S3Arcs},
  };
}

void WriteTree(const fs::path& dir, const TreeFiles& tree) {
  for (const auto& [name, bytes] : tree) WriteFile(dir / name, bytes);
}

Files TrackFilesIn(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".trk")) files[name] = ReadFile(e.path());
  }
  return files;
}

RunResult RunIn(const fs::path& dir, const std::string& threads,
                std::vector<std::string> arguments, std::string input = "") {
  RunOptions options;
  options.threads = threads;
  options.arguments = std::move(arguments);
  return RunConverter(ROAD2TRK_BINARY, dir.string(), input, options);
}

// The track files of one uninterrupted run of `tree`, answer 1.
Files Uninterrupted(const TreeFiles& tree) {
  ScratchFolder dir;
  WriteTree(dir.path(), tree);
  RunResult r = RunIn(dir.path(), "1", {"--unnamed", "write"});
  EXPECT_EQ(r.status, 0) << r.err;
  return TrackFilesIn(dir.path());
}

track::RunLog LogOf(const fs::path& dir) {
  track::RunLog log = track::ParseRunLog(ReadFile(dir / RunLogFileName));
  EXPECT_EQ(log.damagedLines, 0u);
  return log;
}

// Resumes in `dir` (the answer taken from the log): the track files are
// those of one uninterrupted run; a second --resume finds nothing to do and
// changes nothing; the log holds every data set complete exactly once,
// whatever runs it took.
void ExpectResumedWhole(const fs::path& dir, const std::string& threads,
                        const Files& whole) {
  // A folder the stopped run left nothing in asks the question.
  RunResult r = RunIn(dir, threads, {"--resume"}, "1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The lists echoed as always, skipped data sets included.
  EXPECT_NE(r.out.find("\r\n  s1"), std::string::npos);
  const Files resumed = TrackFilesIn(dir);
  EXPECT_EQ(resumed.size(), whole.size());
  for (const auto& [name, bytes] : whole) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(resumed.count(name));
    EXPECT_TRUE(resumed.at(name) == bytes) << resumed.at(name);
  }
  const std::string log = ReadFile(dir / RunLogFileName);
  std::map<std::string, int> complete;
  for (const track::RunLogEntry& e : LogOf(dir).entries) {
    EXPECT_EQ(e.answer, 1);
    if (!e.arcs) ++complete[e.subFolder + "/" + std::to_string(e.occurrence)];
  }
  const std::map<std::string, int> once = {
      {"s1/1", 1}, {"s1/2", 1}, {"s2/1", 1}, {"s3/1", 1}};
  EXPECT_EQ(complete, once) << log;

  r = RunIn(dir, threads, {"--resume"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "road2trk: all 4 data sets had been converted into this folder "
            "before; nothing to do\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(TrackFilesIn(dir) == resumed);
  EXPECT_EQ(ReadFile(dir / RunLogFileName), log);
}

class ResumeTest : public ::testing::TestWithParam<const char*> {};

// A missing sub-folder (29) or a bad record (59) stops the run; once it is
// mended (the record by one of another length), --resume completes it.
TEST_P(ResumeTest, AfterAMendedStop) {
  const Files whole = Uninterrupted(Tree());
  struct Case {
    const char* name;
    int status;
    TreeFiles broken;  // over Tree()
  };
  std::string badRecord = S2Arcs;
  badRecord.replace(badRecord.find("52 62"), 5, "52 6x");
  const std::vector<Case> cases = {
      {"missing sub-folder", 29, {}},
      {"bad record", 59, {{"f/s2/road/roadntwk.arc", badRecord}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    WriteTree(dir.path(), Tree());
    WriteTree(dir.path(), c.broken);
    if (c.status == 29) fs::remove_all(dir.path() / "f/s3");
    RunResult r = RunIn(dir.path(), GetParam(), {"--unnamed", "write"});
    ASSERT_EQ(r.status, c.status) << r.err;
    WriteTree(dir.path(), Tree());
    ExpectResumedWhole(dir.path(), GetParam(), whole);
  }
}

#ifndef _WIN32
// The run with the file `paused` a named pipe fed `bytes` up to `cut`; once
// the run waits for more it gets `signal`. The file is then put back whole.
RunResult RunPausedAt(const fs::path& dir, const std::string& threads,
                      std::vector<std::string> arguments,
                      const std::string& paused, const std::string& bytes,
                      std::size_t cut, int signal) {
  const fs::path path = dir / paused;
  fs::remove(path);
  if (mkfifo(path.c_str(), 0600) != 0) std::abort();
  int fifo = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fifo == -1) std::abort();
  RunOptions options;
  options.threads = threads;
  options.arguments = std::move(arguments);
  options.whenStarted = [&](int pid) {
    for (std::size_t done = 0; done < cut;) {
      ssize_t n = write(fifo, bytes.data() + done, cut - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    EXPECT_TRUE(testsupport::WaitUntilAsleep(pid, fifo));
    kill(pid, signal);
  };
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "", options);
  close(fifo);
  fs::remove(path);
  WriteFile(path, bytes);
  return r;
}

struct Moment {
  const char* name;
  const char* paused;  // the file the run waits in
  std::string bytes;
  std::size_t cut;
};

std::vector<Moment> Moments() {
  const std::string atr2 = Header(2, 1, 9) + "x,2,,B\r\nx,3,,C\r\n";
  return {
      {"between data sets", "f/s2/road/road.atr", atr2, 0},
      {"inside a data set", "f/s2/road/roadntwk.arc", S2Arcs,
       S2Arcs.find("L R 2 4")},
      {"inside an arc", "f/s2/road/roadntwk.arc", S2Arcs, S2Arcs.find("52 62")},
      {"before an arc of null items", "f/s3/road/roadntwk.arc", S3Arcs,
       S3Arcs.find("L R ,,2")},
  };
}

// Interrupted at each moment, then resumed.
TEST_P(ResumeTest, AfterAnInterrupt) {
  const Files whole = Uninterrupted(Tree());
  for (const Moment& m : Moments()) {
    SCOPED_TRACE(m.name);
    ScratchFolder dir;
    WriteTree(dir.path(), Tree());
    RunResult r = RunPausedAt(dir.path(), GetParam(), {"--unnamed", "write"},
                              m.paused, m.bytes, m.cut, SIGINT);
    ASSERT_EQ(r.status, 200) << r.err;
    ExpectResumedWhole(dir.path(), GetParam(), whole);
  }
}

// Killed where no handler sees it: the next run takes the killed one back
// (its arcs, and nothing was logged), whether it was the first run or a
// resumed one.
TEST_P(ResumeTest, AfterAKill) {
  const Files whole = Uninterrupted(Tree());
  const std::vector<Moment> moments = Moments();
  for (bool resumedFirst : {false, true}) {
    SCOPED_TRACE(resumedFirst ? "killed while resuming" : "killed at once");
    ScratchFolder dir;
    WriteTree(dir.path(), Tree());
    std::vector<std::string> arguments = {"--unnamed", "write"};
    if (resumedFirst) {
      const Moment& m = moments[1];
      RunResult r = RunPausedAt(dir.path(), GetParam(), arguments, m.paused,
                                m.bytes, m.cut, SIGINT);
      ASSERT_EQ(r.status, 200) << r.err;
      arguments = {"--resume"};
    }
    const std::string logBefore =
        resumedFirst ? ReadFile(dir.path() / RunLogFileName) : std::string();
    const Moment& m = moments[3];
    RunResult r = RunPausedAt(dir.path(), GetParam(), arguments, m.paused,
                              m.bytes, m.cut, SIGKILL);
    ASSERT_EQ(r.signal, SIGKILL);
    EXPECT_TRUE(fs::exists(dir.path() / "road2trk.journal"));
    EXPECT_EQ(fs::exists(dir.path() / RunLogFileName), resumedFirst);
    if (resumedFirst) {
      EXPECT_EQ(ReadFile(dir.path() / RunLogFileName), logBefore);
    }
    ExpectResumedWhole(dir.path(), GetParam(), whole);
  }
}

// Interrupts at moments spread at random across a run of a larger tree
// (its sub-folders chained by the selector), each then resumed.
TEST_P(ResumeTest, AfterInterruptsAtRandomMoments) {
  TreeFiles tree = {{"dir1.txt", "f\r\ng\r\n"}};
  for (const char* folder : {"f", "g"}) {
    std::string dir2;
    for (int s = 0; s < 6; ++s) {
      const std::string sub = "s" + std::to_string(s);
      dir2 += sub + "\r\n";
      const std::string at = std::string(folder) + "/" + sub + "/road/";
      // Even sub-folders give the selector, odd ones keep it.
      tree.push_back({at + "road.atr",
                      Header(3, s % 3 == 0 ? 0 : 1, 9) +
                          (s % 2 == 0 ? "x,0,1,R0\r\nx,1,,R1\r\nx,2,1,R2\r\n"
                                      : "x,0,,R0\r\nx,1,,R1\r\nx,2,,R2\r\n")});
      std::string arc = Header(40, 1, 9);
      for (int a = 0; a < 40; ++a) {
        arc += "L R " + std::to_string((a + s) % 4) + " 300\r\n";
        for (int v = 0; v < 300; ++v) {
          arc += v % 7 == 3 ? ",1\r\n"
                            : std::to_string(a * 10 + v) + ".5 -" +
                                  std::to_string(v) + "\r\n";
        }
      }
      tree.push_back({at + "roadntwk.arc", arc});
    }
    tree.push_back({std::string(folder) + "/dir2.txt", dir2});
  }
  using Clock = std::chrono::steady_clock;
  ScratchFolder reference;
  WriteTree(reference.path(), tree);
  RunOptions options;
  options.threads = GetParam();
  options.arguments = {"--unnamed", "write"};
  Clock::time_point started;
  options.whenStarted = [&](int) { started = Clock::now(); };
  RunResult r =
      RunConverter(ROAD2TRK_BINARY, reference.path().string(), "", options);
  const Clock::duration span = Clock::now() - started;
  ASSERT_EQ(r.status, 0) << r.err;
  const Files whole = TrackFilesIn(reference.path());

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int Runs = 8;
  int interrupted = 0;
  for (int run = 0; run < Runs; ++run) {
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        span * (run + std::uniform_real_distribution<double>(0, 1)(random)) /
        Runs);
    SCOPED_TRACE("after " + std::to_string(delay.count()) + " us");
    ScratchFolder dir;
    WriteTree(dir.path(), tree);
    options.whenStarted = [&](int pid) {
      std::this_thread::sleep_for(delay);
      kill(pid, SIGINT);
    };
    r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", options);
    if (r.status == 0) continue;
    ++interrupted;
    ASSERT_EQ(r.status, 200) << r.err;
    // Stopped before any arc was written, it finds nothing to resume and
    // asks.
    RunResult resumed = RunIn(dir.path(), GetParam(), {"--resume"}, "1\n");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(TrackFilesIn(dir.path()) == whole);
  }
  EXPECT_GT(interrupted, 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Threads, ResumeTest, ::testing::Values("1", "4"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) + "Threads";
                         });

// Everything a refused run could have touched: the track files, the log,
// anything else.
std::map<std::string, std::string> Everything(const fs::path& dir) {
  std::map<std::string, std::string> files = testsupport::FilesIn(dir);
  if (fs::exists(dir / RunLogFileName)) {
    files["log"] = ReadFile(dir / RunLogFileName);
  }
  return files;
}

// Each refusal: one line, status 3, nothing read on standard input, nothing
// written or echoed.
TEST(ResumeRefusalTest, EachRefusalBeforeAnythingIsWritten) {
  // A run stopped on a missing sub-folder, with the answer 1.
  ScratchFolder stopped;
  WriteTree(stopped.path(), Tree());
  fs::remove_all(stopped.path() / "f/s3");
  ASSERT_EQ(RunIn(stopped.path(), "1", {"--unnamed", "write"}).status, 29);
  WriteTree(stopped.path(), Tree());

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    TreeFiles changes;
    bool removeLog;
    std::string line;  // after "road2trk: --resume: "
  };
  const std::string shown = fs::path(stopped.path()).string();
  const std::vector<Case> cases = {
      {"another answer",
       {"--unnamed", "skip"},
       {},
       false,
       "this folder was converted with --unnamed write, not --unnamed skip"},
      {"another shift",
       {"--datum-shift", "helmert"},
       {},
       false,
       "this folder was converted with no datum shift, not --datum-shift "
       "helmert"},
      {"both",
       {"--unnamed", "skip", "--datum-shift", "none"},
       {},
       false,
       "this folder was converted with --unnamed write, not --unnamed skip"},
      // A byte of s2's names and one past s1's arcs: the files' sizes stay.
      {"changed data sets",
       {},
       {{"f/s2/road/road.atr", Header(2, 1, 9) + "x,2,,b\r\nx,3,,C\r\n"},
        {"f/s1/road/roadntwk.arc",
         Header(2, 1, 9) + "L R 1 2\r\n1 2\r\n3 4\r\nL R 7 1\r\n5 7\r\n"}},
       false,
       "2 data sets have changed since they were converted into this folder "
       "(first: f\\s1); convert them into a new folder"},
      {"no log",
       {},
       {},
       true,
       "DIR holds track files but no run log; nothing can be resumed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    for (const auto& e : fs::directory_iterator(stopped.path())) {
      fs::copy(e.path(), dir.path() / e.path().filename(),
               fs::copy_options::recursive);
    }
    WriteTree(dir.path(), c.changes);
    if (c.removeLog) fs::remove(dir.path() / RunLogFileName);
    const auto before = Everything(dir.path());
    std::vector<std::string> arguments = {"--resume"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult r = RunIn(dir.path(), "1", arguments, "1\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "road2trk: --resume: " +
                  testsupport::ReplaceAll(c.line, "DIR", dir.path().string()) +
                  " (see road2trk --help)\r\n");
    EXPECT_TRUE(Everything(dir.path()) == before);
  }
}

// A folder with neither a log nor track files: said, then converted whole.
TEST(ResumeRefusalTest, NothingToResumeConvertsEverything) {
  ScratchFolder dir;
  WriteTree(dir.path(), Tree());
  RunResult r = RunIn(dir.path(), "1", {"--resume"}, "1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("road2trk: nothing to resume in " +
                                dir.path().string() +
                                "; converting everything\r\n"))
      << r.err;
  EXPECT_TRUE(TrackFilesIn(dir.path()) == Uninterrupted(Tree()));
}

#ifndef _WIN32
// A run that ends on a write refused to a track file (the file size limit)
// logs every line as refused; --resume then refuses the folder.
TEST(ResumeRefusalTest, ALastRunOnARefusedWrite) {
  ScratchFolder dir;
  WriteTree(dir.path(), Tree());
  std::string arc = Header(1, 1, 9) + "L R 2 300\r\n";
  for (int v = 0; v < 300; ++v) arc += std::to_string(v) + " 1\r\n";
  WriteFile(dir.path() / "f/s2/road/roadntwk.arc", arc);
  RunOptions limited;
  limited.arguments = {"--unnamed", "write"};
  limited.inChild = [] {
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
  };
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", limited);
  ASSERT_EQ(r.status, 38) << r.err;
  EXPECT_NE(r.err.find("unit 30, file " + (dir.path() / "B.trk").string()),
            std::string::npos)
      << r.err;
  // Refused as the run ended, when the gathered arcs went out.
  const track::RunLog log = LogOf(dir.path());
  ASSERT_EQ(log.entries.size(), 4u);
  for (const track::RunLogEntry& e : log.entries) {
    EXPECT_TRUE(e.refusedWrite);
    EXPECT_FALSE(e.arcs);
  }
  EXPECT_TRUE(track::LastRunRefusedWrite(log));

  const auto before = Everything(dir.path());
  r = RunIn(dir.path(), "1", {"--resume"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "road2trk: --resume: the last run in " +
                       dir.path().string() +
                       " ended on a refused write; convert into a new folder "
                       "(see road2trk --help)\r\n");
  EXPECT_TRUE(Everything(dir.path()) == before);
}
#endif

}  // namespace
}  // namespace e2e
