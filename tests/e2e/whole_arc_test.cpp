// An arc is the unit of a track file: whatever ends a run, whenever, and
// whatever another program does meanwhile, every track file holds its header
// and whole segments, at every thread count.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>
#endif

#include "e2e/whole_run.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// Folder "f", sub-folder "s": road 1 is "A", road 2 is "B".
void MakeSubFolder(const fs::path& dir, const std::string& arcFile) {
  WriteFile(dir / "dir1.txt", "f\r\n");
  WriteFile(dir / "f/dir2.txt", "s\r\n");
  WriteFile(dir / "f/s/road/road.atr",
            Header(2, 1, 9) + "x,1,1,A\r\nx,2,1,B\r\n");
  WriteFile(dir / "f/s/road/roadntwk.arc", arcFile);
}

// The record of an arc of `road` and its `vertices` vertex records, each a
// point of its own.
std::string ArcBlock(int road, int vertices) {
  std::string block =
      "L R " + std::to_string(road) + " " + std::to_string(vertices) + "\r\n";
  for (int v = 0; v < vertices; ++v) {
    block +=
        std::to_string(v % 5000) + ".5 " + std::to_string(v / 5000) + "\r\n";
  }
  return block;
}

// An empty track file is what a crash between a file's creation and its
// first write leaves: it ends up as the file the run would have created.
TEST(WholeArcTest, EmptyTrackFileGetsTheHeader) {
  const std::string arcFile = Header(2, 1, 9) + ArcBlock(1, 2) + ArcBlock(1, 0);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    RunOptions options;
    options.threads = threads;
    ScratchFolder created;
    MakeSubFolder(created.path(), arcFile);
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, created.path().string(), "0\n", options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(created.path() / "A.trk");
    ASSERT_TRUE(file.starts_with(FileHeader));

    ScratchFolder dir;
    MakeSubFolder(dir.path(), arcFile);
    WriteFile(dir.path() / "A.trk", "");
    r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.path() / "A.trk"), file);
  }
}

#ifndef _WIN32
Files TrackFilesIn(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".trk")) files[name] = ReadFile(e.path());
  }
  return files;
}

// True when `bytes` is `full` up to the end of its header or of one of its
// segments: what follows in `full` is the next segment, or nothing. (Whole
// lines alone do not make whole segments: a segment has no count of its
// lines.)
bool IsWholePrefix(const std::string& bytes, const std::string& full) {
  return bytes.size() >= std::string_view(FileHeader).size() &&
         full.starts_with(bytes) &&
         (bytes.size() == full.size() ||
          full.compare(bytes.size(), 5, "\r\nH  ") == 0);
}

// The converter run in `dir` whose arc file is a named pipe. `first` is fed;
// once the run has taken it and waits for more, `between` is called with the
// run's process id; then `rest` is fed and the pipe closed, unless `between`
// returns false (it ended the run: the pipe is closed after that).
RunResult RunFedInTwo(const fs::path& dir, const std::string& first,
                      const std::string& rest, const char* threads,
                      const std::function<bool(int pid)>& between) {
  const fs::path arcPath = dir / "f/s/road/roadntwk.arc";
  fs::remove(arcPath);
  if (mkfifo(arcPath.c_str(), 0600) != 0) std::abort();
  // Held open for writing: the run sees the pipe's end only when it closes.
  int fifo = open(arcPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fifo == -1) std::abort();
  auto feed = [fifo](const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fifo, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  };
  RunOptions options;
  options.threads = threads;
  options.whenStarted = [&](int pid) {
    feed(first);
    bool waited = testsupport::WaitUntilAsleep(pid, fifo);
    EXPECT_TRUE(waited);
    if (waited && between(pid)) {
      feed(rest);
      close(fifo);
      fifo = -1;
    }
  };
  // A run ended by `between` never sees the pipe's end before its signal.
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "0\n", options);
  if (fifo != -1) close(fifo);
  return r;
}

class PausedArcTest : public ::testing::TestWithParam<const char*> {};

// Another program appends a line to a track file while a large arc of its
// road is read: the line lands before the arc's segment, never inside it.
TEST_P(PausedArcTest, ALineAppendedMeanwhileLiesBetweenSegments) {
  // 10,000 vertex lines: 290 KB, far beyond one buffer of the system's.
  const std::string arcFile =
      Header(2, 1, 9) + ArcBlock(1, 10000) + ArcBlock(1, 2);
  const std::string earlier = std::string(FileHeader) + Segment("Aold") +
                              "T  N36.0000000 E139.8333333\r\n";
  // The segments of an undisturbed run.
  ScratchFolder reference;
  MakeSubFolder(reference.path(), arcFile);
  WriteFile(reference.path() / "A.trk", earlier);
  RunResult r = RunConverter(ROAD2TRK_BINARY, reference.path().string(), "0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string segments =
      ReadFile(reference.path() / "A.trk").substr(earlier.size());

  ScratchFolder dir;
  MakeSubFolder(dir.path(), arcFile);
  WriteFile(dir.path() / "A.trk", earlier);
  // Paused after 5,000 of the large arc's vertex lines.
  const std::size_t cut = arcFile.find("\r\n0.5 1\r\n");
  ASSERT_NE(cut, std::string::npos);
  r = RunFedInTwo(dir.path(), arcFile.substr(0, cut + 2),
                  arcFile.substr(cut + 2), GetParam(), [&](int) {
                    int other = open((dir.path() / "A.trk").c_str(),
                                     O_WRONLY | O_APPEND | O_CLOEXEC);
                    EXPECT_NE(other, -1);
                    EXPECT_EQ(write(other, "H  note\r\n", 9), 9);
                    close(other);
                    return true;
                  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir.path() / "A.trk") ==
              earlier + "H  note\r\n" + segments);
}

// A kill that no handler sees, between a track file's creation and the
// arc's write, leaves the file holding its header alone (a file is created
// with it); the next run appends whole segments after it.
TEST_P(PausedArcTest, KilledBetweenCreationAndFirstWriteThenRunAgain) {
  const std::string arcFile = Header(1, 1, 9) + ArcBlock(1, 3);
  ScratchFolder dir;
  MakeSubFolder(dir.path(), arcFile);
  // Paused after the arc's first vertex line.
  RunResult r =
      RunFedInTwo(dir.path(), arcFile.substr(0, arcFile.find("1.5 0")), "",
                  GetParam(), [&](int pid) {
                    // Created for the arc, none of its lines written yet.
                    EXPECT_EQ(ReadFile(dir.path() / "A.trk"), FileHeader);
                    kill(pid, SIGKILL);
                    return false;
                  });
  EXPECT_EQ(r.signal, SIGKILL);
  ASSERT_EQ(ReadFile(dir.path() / "A.trk"), FileHeader);

  fs::remove(dir.path() / "f/s/road/roadntwk.arc");
  WriteFile(dir.path() / "f/s/road/roadntwk.arc", arcFile);
  RunOptions options;
  options.threads = GetParam();
  r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = ReadFile(dir.path() / "A.trk");
  EXPECT_TRUE(
      file.starts_with(std::string(FileHeader) + Segment("Afs_00000001")))
      << file;
  EXPECT_TRUE(testsupport::HoldsWholeSegments(file, FileHeader));
}

// An arc beyond the 4 MiB a segment is held back for goes to its file in
// pieces as it is read; a run that ends inside it cuts the file back to its
// length before the arc, or removes a file created for it.
TEST_P(PausedArcTest, InterruptInsideAnArcBeyondTheCapLeavesItOut) {
  // 150,000 vertex lines of 29 bytes: 4.35 MB.
  const std::string arcFile = Header(1, 1, 9) + ArcBlock(1, 150000);
  const std::size_t cut = arcFile.find("\r\n0.5 29\r\n");
  ASSERT_NE(cut, std::string::npos);
  const std::string earlier = std::string(FileHeader) + Segment("Aold");
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing file" : "a file created for the arc");
    ScratchFolder dir;
    MakeSubFolder(dir.path(), arcFile);
    if (existing) WriteFile(dir.path() / "A.trk", earlier);
    RunResult r = RunFedInTwo(dir.path(), arcFile.substr(0, cut + 2), "",
                              GetParam(), [&](int pid) {
                                // 145,000 lines read: the first piece is in the
                                // file.
                                EXPECT_GT(fs::file_size(dir.path() / "A.trk"),
                                          std::uintmax_t{4} << 20);
                                kill(pid, SIGINT);
                                return false;
                              });
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.err,
              "road2trk: error (200): program aborting due to control-C "
              "event\r\n");
    EXPECT_EQ(fs::exists(dir.path() / "A.trk"), existing);
    if (existing) {
      EXPECT_TRUE(ReadFile(dir.path() / "A.trk") == earlier);
    }
  }
}

// Interrupts at moments spread at random across a whole run of arcs of
// 174 KB each: the track files hold their header and whole segments, a
// prefix of what the uninterrupted run writes. Sub-folders s1 and s3 lay
// out twice what s0 and s2 do.
TEST_P(PausedArcTest, InterruptsAtRandomMomentsLeaveWholeSegments) {
  auto makeTree = [](const fs::path& dir) {
    std::string dir2;
    for (int s = 0; s < 4; ++s) {
      const std::string sub = "s" + std::to_string(s);
      dir2 += sub + "\r\n";
      WriteFile(dir / "f" / sub / "road/road.atr",
                Header(3, 1, 9) + "x,0,1,R0\r\nx,1,1,R1\r\nx,2,1,R2\r\n");
      const int arcs = s % 2 == 0 ? 4 : 8;
      std::string arc = Header(arcs, 1, 9);
      for (int a = 0; a < arcs; ++a) arc += ArcBlock((a + s) % 3, 6000);
      WriteFile(dir / "f" / sub / "road/roadntwk.arc", arc);
    }
    WriteFile(dir / "f/dir2.txt", dir2);
    WriteFile(dir / "dir1.txt", "f\r\n");
  };
  using Clock = std::chrono::steady_clock;
  RunOptions options;
  options.threads = GetParam();
  options.window = "32";
  ScratchFolder reference;
  makeTree(reference.path());
  Clock::time_point started;
  options.whenStarted = [&](int) { started = Clock::now(); };
  RunResult r =
      RunConverter(ROAD2TRK_BINARY, reference.path().string(), "0\n", options);
  const Clock::duration whole = Clock::now() - started;
  ASSERT_EQ(r.status, 0) << r.err;
  const Files full = TrackFilesIn(reference.path());
  ASSERT_EQ(full.size(), 3u);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int Runs = 16;
  int interrupted = 0;
  for (int run = 0; run < Runs; ++run) {
    // One moment in each sixteenth of the run.
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        whole * (run + std::uniform_real_distribution<double>(0, 1)(random)) /
        Runs);
    const bool sigint = run % 2 == 0;
    SCOPED_TRACE("run " + std::to_string(run) + ", " +
                 (sigint ? "SIGINT" : "SIGTERM") + " after " +
                 std::to_string(delay.count()) + " us");
    ScratchFolder dir;
    makeTree(dir.path());
    options.whenStarted = [&](int pid) {
      std::this_thread::sleep_for(delay);
      kill(pid, sigint ? SIGINT : SIGTERM);
    };
    r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
    if (r.status != 0) {
      ++interrupted;
      EXPECT_EQ(r.status, sigint ? 200 : 2);
      EXPECT_TRUE(r.err.starts_with("road2trk: error (200)")) << r.err;
    }
    for (const auto& [name, bytes] : TrackFilesIn(dir.path())) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(full.count(name));
      EXPECT_TRUE(IsWholePrefix(bytes, full.at(name)))
          << bytes.size() << " of " << full.at(name).size() << " bytes";
    }
  }
  // The moments lay inside the runs, not all after them.
  EXPECT_GT(interrupted, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, PausedArcTest, ::testing::Values("1", "4"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) + "Threads";
                         });
#endif

}  // namespace
}  // namespace e2e
