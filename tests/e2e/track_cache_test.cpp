// Whole runs over trees with more roads than track files held open at once,
// and runs paused between two sub-folders (a sub-folder's attribute file is
// a named pipe) while another program changes a track file or an interrupt
// comes. Held open or not, every track file must end up as if every arc had
// opened, appended to and closed its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#endif

#include "e2e/whole_run.h"

namespace e2e {
namespace {

using TrackFiles = std::map<std::string, std::string>;

// Zone 9's origin, where every vertex of these trees lies.
const char Origin[] = "T  N36.0000000 E139.8333333\r\n";

std::string Digits8(int n) {
  std::string d = std::to_string(n);
  return std::string(8 - d.size(), '0') + d;
}

TrackFiles TrackFilesIn(const fs::path& dir) {
  TrackFiles files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".trk")) files[name] = ReadFile(e.path());
  }
  return files;
}

// Folder "f" with sub-folders s0, s1, ...: each names roads 0 to roads-1
// "R<n>" and has `arcs` arcs, arc a of sub-folder s on road
// (37a + 11s) mod roads with a mod 3 vertices. `expected` gets, for the
// first `upTo` sub-folders, the track files a run writes over `earlier`.
struct ManyRoads {
  int subFolders = 3;
  int roads = 300;
  int arcs = 400;
};

std::string AttributeFile(const ManyRoads& t) {
  std::string atr = Header(t.roads, 1, 9);
  for (int n = 0; n < t.roads; ++n) {
    atr += "x," + std::to_string(n) + ",1,R" + std::to_string(n) + "\r\n";
  }
  return atr;
}

void MakeManyRoads(const fs::path& dir, const ManyRoads& t) {
  std::string dir2;
  for (int s = 0; s < t.subFolders; ++s) {
    const std::string sub = "s" + std::to_string(s);
    dir2 += sub + "\r\n";
    std::string arc = Header(t.arcs, 1, 9);
    for (int a = 0; a < t.arcs; ++a) {
      int road = (37 * a + 11 * s) % t.roads;
      arc +=
          "L R " + std::to_string(road) + " " + std::to_string(a % 3) + "\r\n";
      for (int v = 0; v < a % 3; ++v) arc += "0 0\r\n";
    }
    WriteFile(dir / "f" / sub / "road/road.atr", AttributeFile(t));
    WriteFile(dir / "f" / sub / "road/roadntwk.arc", arc);
  }
  WriteFile(dir / "f/dir2.txt", dir2);
  WriteFile(dir / "dir1.txt", "f\r\n");
}

TrackFiles Expected(const ManyRoads& t, int upTo, TrackFiles files) {
  for (int s = 0; s < upTo; ++s) {
    for (int a = 0; a < t.arcs; ++a) {
      int road = (37 * a + 11 * s) % t.roads;
      std::string name = "R";
      name += std::to_string(road);
      std::string& bytes = files[name + ".trk"];
      if (bytes.empty()) bytes = FileHeader;
      std::string title = name;
      title += "fs";
      title += std::to_string(s);
      title += '_';
      title += Digits8(road);
      bytes += Segment(title);
      for (int v = 0; v < a % 3; ++v) bytes += Origin;
    }
  }
  return files;
}

#ifndef _WIN32
// Lowers the open-file limit in the child: 40 leaves room for 8 track files.
RunOptions FewOpenFiles() {
  RunOptions options;
  options.inChild = [] {
    rlimit lim{40, 40};
    setrlimit(RLIMIT_NOFILE, &lim);
  };
  return options;
}
#endif

TEST(TrackCacheTest, MoreRoadsThanFilesHeldOpen) {
  const ManyRoads tree;
  // Files of an earlier run: one whole, one whose last line has no line end.
  const TrackFiles earlier = {
      {"R11.trk", std::string(FileHeader) + Segment("R11old") + Origin},
      {"R48.trk", "H  edited\r\nno line end"}};
  std::vector<std::pair<const char*, RunOptions>> limits = {{"default", {}}};
#ifndef _WIN32
  limits.emplace_back("40 open files", FewOpenFiles());
#endif
  for (const auto& [name, options] : limits) {
    SCOPED_TRACE(name);
    ScratchFolder dir;
    MakeManyRoads(dir.path(), tree);
    for (const auto& [file, bytes] : earlier)
      WriteFile(dir.path() / file, bytes);
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    TrackFiles files = TrackFilesIn(dir.path());
    ASSERT_EQ(files.size(), 300u);
    EXPECT_TRUE(files == Expected(tree, tree.subFolders, earlier));
  }
}

#ifndef _WIN32
// Runs the converter in `dir` with the attribute file `fifo` a named pipe.
// Once the run has opened it (every arc before is written), `between` is
// called with the run's process id; then `bytes` are fed through the pipe.
RunResult RunPaused(const fs::path& dir, const fs::path& fifo,
                    const std::string& bytes,
                    const std::function<void(pid_t)>& between,
                    RunOptions options = {}) {
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) std::abort();
  int pidPipe[2];
  if (pipe2(pidPipe, O_CLOEXEC) != 0) std::abort();
  std::function<void()> first = options.inChild;
  options.inChild = [first, w = pidPipe[1]] {
    if (first) first();
    pid_t self = getpid();
    if (write(w, &self, sizeof self) != sizeof self) _exit(127);
  };
  std::atomic<bool> ended{false};
  std::thread feeder([&] {
    int fd = -1;
    while (!ended && fd == -1) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd == -1) usleep(1000);
    }
    if (fd == -1) return;
    pid_t pid = 0;
    if (read(pidPipe[0], &pid, sizeof pid) != sizeof pid) std::abort();
    fcntl(fd, F_SETFL, 0);
    between(pid);
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
  });
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "0\n", options);
  ended = true;
  feeder.join();
  close(pidPipe[0]);
  close(pidPipe[1]);
  return r;
}

// A track file is looked at before each write of its gathered arcs, not at
// every arc: a change another program makes is noticed at the file's next
// write. Sub-folder a writes roads A and B, sub-folder b writes A again; the
// change comes between the two. A's first arc is either beyond what a
// file's buffer gathers (written at once) or small (still gathered, behind
// the header the file was created with).
TEST(TrackCacheTest, AnotherProgramChangesAFileBetweenTwoGatheredWrites) {
  const std::string arc = Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n";
  const std::string atrA = Header(1, 1, 9) + "x,1,1,A\r\n";
  const std::string second = Segment("Afb_00000001") + Origin;
  struct Case {
    const char* name;
    int firstVertices;  // of A's arc in sub-folder a
    std::function<void(const fs::path&)> change;
    int status;
    // A.trk after the run, from A's first segment.
    std::function<std::string(const std::string&)> a;
  };
  constexpr int Written = 2400;  // 70 KB of vertex lines
  const Case cases[] = {
      {"a line appended after a write: kept, the segment after it", Written,
       [](const fs::path& a) { WriteFile(a, ReadFile(a) + "H  note\r\n"); }, 0,
       [&](const std::string& first) {
         return std::string(FileHeader) + first + "H  note\r\n" + second;
       }},
      {"a line appended while the arcs are gathered: after the header", 1,
       [](const fs::path& a) { WriteFile(a, ReadFile(a) + "H  note\r\n"); }, 0,
       [&](const std::string& first) {
         return std::string(FileHeader) + "H  note\r\n" + first + second;
       }},
      // Scanned again before the write: a line this system cannot read
      // refuses the file.
      {"an unreadable line appended: the file is scanned again", Written,
       [](const fs::path& a) { WriteFile(a, ReadFile(a) + "'AB'CD\r\n"); }, 59,
       [&](const std::string& first) {
         return std::string(FileHeader) + first + "'AB'CD\r\n";
       }},
      {"the file deleted: created anew", Written,
       [](const fs::path& a) { fs::remove(a); }, 0,
       [&](const std::string&) { return std::string(FileHeader) + second; }},
      {"the file deleted while its arcs are gathered: created anew", 1,
       [](const fs::path& a) { fs::remove(a); }, 0,
       [&](const std::string& first) {
         return std::string(FileHeader) + first + second;
       }},
      {"the file cut to nothing: the header first", Written,
       [](const fs::path& a) { fs::resize_file(a, 0); }, 0,
       [&](const std::string&) { return std::string(FileHeader) + second; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    WriteFile(dir.path() / "dir1.txt", "f\r\n");
    WriteFile(dir.path() / "f/dir2.txt", "a\r\nb\r\n");
    WriteFile(dir.path() / "f/a/road/road.atr",
              Header(2, 1, 9) + "x,1,1,A\r\nx,2,1,B\r\n");
    std::string arcA = "L R 1 " + std::to_string(c.firstVertices) + "\r\n";
    std::string first = Segment("Afa_00000001");
    for (int v = 0; v < c.firstVertices; ++v) {
      arcA += "0 0\r\n";
      first += Origin;
    }
    WriteFile(dir.path() / "f/a/road/roadntwk.arc",
              Header(2, 1, 9) + arcA + "L R 2 0\r\n");
    WriteFile(dir.path() / "f/b/road/roadntwk.arc", arc);
    const fs::path a = dir.path() / "A.trk";
    RunResult r = RunPaused(dir.path(), dir.path() / "f/b/road/road.atr", atrA,
                            [&](pid_t) { c.change(a); });
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_TRUE(
          r.err.starts_with("road2trk: severe (59): free-form I/O "
                            "syntax error, unit 30, file " +
                            a.string() + "\r\n"))
          << r.err;
    }
    EXPECT_TRUE(ReadFile(a) == c.a(first)) << ReadFile(a).substr(0, 400);
    EXPECT_EQ(ReadFile(dir.path() / "B.trk"),
              std::string(FileHeader) + Segment("Bfa_00000002"));
  }
}

// Every track file the run meets stays open where the open-file limit
// allows it: a low soft limit is raised to the hard one; a low hard limit
// leaves the bounded cache. Paused before the last sub-folder, the run holds
// all 300 files open, or no more than the limit.
TEST(TrackCacheTest, MoreTrackFilesThanTheOpenFileLimit) {
  const ManyRoads tree;
  struct Case {
    rlim_t soft;
    rlim_t hard;
    bool allOpen;
  };
  for (const Case& c : {Case{40, 4096, true}, Case{40, 40, false}}) {
    SCOPED_TRACE("limit " + std::to_string(c.soft) + "/" +
                 std::to_string(c.hard));
    ScratchFolder dir;
    MakeManyRoads(dir.path(), tree);
    RunOptions options;
    options.inChild = [c] {
      rlimit lim{c.soft, c.hard};
      setrlimit(RLIMIT_NOFILE, &lim);
    };
    std::size_t open = 0;
    RunResult r = RunPaused(
        dir.path(), dir.path() / "f/s2/road/road.atr", AttributeFile(tree),
        [&](pid_t pid) {
          for (const auto& e :
               fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
            std::error_code ec;
            if (fs::read_symlink(e.path(), ec).extension() == ".trk") ++open;
          }
        },
        options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.allOpen) {
      EXPECT_EQ(open, 300u);
    } else {
      EXPECT_GT(open, 0u);
      EXPECT_LT(open, c.hard);
    }
    EXPECT_TRUE(TrackFilesIn(dir.path()) ==
                Expected(tree, tree.subFolders, {}));
  }
}

// An interrupt between two sub-folders: every track file holds exactly the
// arcs before it, however many files were held open.
TEST(TrackCacheTest, InterruptBetweenSubFoldersKeepsEveryArcBefore) {
  const ManyRoads tree;
  struct Case {
    int pausedAt;  // the sub-folder whose attribute file is the pipe
    int signal;
    int status;
    bool fewOpenFiles;
  };
  for (const Case& c : {Case{1, SIGINT, 200, false}, Case{2, SIGTERM, 2, true},
                        Case{1, SIGQUIT, 1, true}}) {
    SCOPED_TRACE("paused at s" + std::to_string(c.pausedAt) + ", signal " +
                 std::to_string(c.signal));
    ScratchFolder dir;
    MakeManyRoads(dir.path(), tree);
    RunResult r = RunPaused(
        dir.path(),
        dir.path() / "f" / ("s" + std::to_string(c.pausedAt)) / "road/road.atr",
        AttributeFile(tree), [&](pid_t pid) { kill(pid, c.signal); },
        c.fewOpenFiles ? FewOpenFiles() : RunOptions{});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with("road2trk: error (200)")) << r.err;
    EXPECT_TRUE(TrackFilesIn(dir.path()) == Expected(tree, c.pausedAt, {}));
  }
}
#endif

}  // namespace
}  // namespace e2e
