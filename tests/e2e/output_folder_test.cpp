// The output folder in whole runs: one run at a time, a run killed part-way
// taken back out by the next, journals that cannot be used, folders that
// refuse the lock file, and waits on named pipes that an interrupt ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/whole_run.h"
#include "platform/platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#endif

namespace e2e {
namespace {

using testsupport::HoldsWholeSegments;

const char LockName[] = "road2trk.lock";
const char JournalName[] = "road2trk.journal";

// Every regular file of a folder (not its sub-folders) and its bytes, the
// run log aside.
std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (testsupport::IsRunLog(e.path())) continue;
    if (e.is_regular_file() || e.is_symlink()) {
      files[e.path().filename().string()] =
          e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                         : ReadFile(e.path());
    }
  }
  return files;
}

[[maybe_unused]] std::map<std::string, std::string> TrackFilesOf(
    const fs::path& dir) {
  std::map<std::string, std::string> files = FolderFiles(dir);
  std::erase_if(files,
                [](const auto& f) { return !f.first.ends_with(".trk"); });
  return files;
}

// An arc of `vertices` vertices of road `road` in an arc file.
std::string Arc(int road, int vertices, int seed) {
  std::string arc =
      "L R " + std::to_string(road) + " " + std::to_string(vertices) + "\r\n";
  for (int v = 0; v < vertices; ++v) {
    arc += std::to_string(seed + v % 1000) + ".5 " +
           std::to_string((v * 7 + seed) % 90000) + "\r\n";
  }
  return arc;
}

// Roads A to D. s0 writes A, B and C; s1 holds an arc of A whose segment
// passes 4 MiB (it goes in pieces), then one of D; s2 writes B and D again.
constexpr int LargeArcVertices = 160000;
const std::string Names = "x,1,1,A\r\nx,2,1,B\r\nx,3,1,C\r\nx,4,1,D\r\n";
std::string S1ArcFile() {
  return Header(2, 1, 9) + Arc(1, LargeArcVertices, 300) + Arc(4, 20, 7);
}
void MakeTree(const fs::path& dir) {
  WriteFile(dir / "dir1.txt", "f\r\n");
  WriteFile(dir / "f/dir2.txt", "s0\r\ns1\r\ns2\r\n");
  for (const char* s : {"s0", "s1", "s2"}) {
    WriteFile(dir / "f" / s / "road/road.atr", Header(4, 1, 9) + Names);
  }
  WriteFile(dir / "f/s0/road/roadntwk.arc",
            Header(3, 1, 9) + Arc(1, 30, 1) + Arc(2, 10, 2) + Arc(3, 5, 3));
  WriteFile(dir / "f/s1/road/roadntwk.arc", S1ArcFile());
  WriteFile(dir / "f/s2/road/roadntwk.arc",
            Header(2, 1, 9) + Arc(2, 12, 4) + Arc(4, 3, 5));
}

// The first `bytes` bytes of `text`, ending at a line's end.
[[maybe_unused]] std::string UpToLine(const std::string& text,
                                      std::size_t bytes) {
  return text.substr(0, text.rfind('\n', bytes) + 1);
}

// The bytes of the first `lines` lines of `text`.
[[maybe_unused]] std::size_t LinesBytes(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return end;
}

// The track files of a complete run over the tree, started on `before`.
std::map<std::string, std::string> CompleteRun(
    const fs::path& work, const std::map<std::string, std::string>& before) {
  const fs::path dir = work / "complete";
  fs::remove_all(dir);
  MakeTree(dir);
  for (const auto& [name, bytes] : before) WriteFile(dir / name, bytes);
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files = FolderFiles(dir);
  fs::remove_all(dir);
  return files;
}

// This process holds the folder as a run would: a run there writes one line
// and nothing else, asks nothing, and leaves the folder as it was.
TEST(OutputFolderTest, AFolderAnotherProcessHoldsIsRefused) {
  ScratchFolder work;
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  const std::string lockName = (dir / LockName).string();
  platform::FolderLock lock = platform::TakeFolderLock(lockName);
  ASSERT_EQ(lock.outcome, platform::LockOutcome::Taken);
#ifdef _WIN32
  const std::string pid = std::to_string(GetCurrentProcessId());
#else
  const std::string pid = std::to_string(getpid());
#endif
  const std::map<std::string, std::string> before = FolderFiles(dir);
#ifndef _WIN32
  // Windows keeps others from opening a file its holder may delete.
  EXPECT_EQ(before.at(LockName), pid + "\n");
#endif
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "road2trk: another run (process " + pid +
                       ") is writing track files in " +
                       dir.lexically_normal().string() +
                       "; wait for it to end\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FolderFiles(dir), before);
  ASSERT_EQ(platform::ReleaseFolderLock(lockName, lock),
            platform::SystemError::None);
  r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderFiles(dir), CompleteRun(work.path(), {}));
}

// A journal left by a process that is gone, with its lock file: each file
// is cut back or removed, and the run then goes on as usual. A file that
// is shorter than recorded, or gone, is left as it is.
TEST(OutputFolderTest, AStaleJournalIsUndoneFirst) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
  const std::map<std::string, std::string> expected =
      CompleteRun(work.path(), once);
  // What a run that died had added: to A and C, and a new file E.
  WriteFile(dir / "A.trk", once.at("A.trk") + "\r\nH  half");
  WriteFile(dir / "C.trk", once.at("C.trk") + "\r\n");
  WriteFile(dir / "E.trk", std::string(FileHeader) + "\r\nH  E");
  WriteFile(dir / LockName, "999999999\n");
  WriteFile(dir / JournalName,
            "road2trk journal\n"
            "was " +
                std::to_string(once.at("A.trk").size()) +
                " 5 A.trk\n"
                "was " +
                std::to_string(once.at("B.trk").size() + 10) +
                " 5 B.trk\n"
                "new 5 E.trk\n"
                "new 5 F.trk\n"
                "was " +
                std::to_string(once.at("C.trk").size()) +
                " 5 C.trk\n"
                "was 12 5 A.trk\n"
                "new 9 G.t");  // cut short by the crash
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "road2trk: an earlier run in this folder ended without "
            "finishing; its arcs were taken back out of 3 track files (1 "
            "removed)\r\n");
  EXPECT_EQ(FolderFiles(dir), expected);
}

#ifndef _WIN32
// Ends the process `pid` with SIGKILL unless stopped within `seconds`: a
// run that does not end fails its test instead of hanging the suite.
class Watchdog {
 public:
  Watchdog(int pid, int seconds)
      : thread_([this, pid, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!stopped_.wait_for(lock, std::chrono::seconds(seconds),
                                 [this] { return stop_; })) {
            fired_ = true;
            kill(pid, SIGKILL);
          }
        }) {}
  ~Watchdog() { Stop(); }
  // True when it had to end the process.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Feeds `bytes` into the FIFO open on `fifo`.
void Feed(int fifo, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fifo, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
}

// Replaces s1's arc file in `dir` with a FIFO, held open for writing by the
// test (so that the run never sees its end); its descriptor.
int ArcFileFifo(const fs::path& dir) {
  const fs::path arcPath = dir / "f/s1/road/roadntwk.arc";
  fs::remove(arcPath);
  if (mkfifo(arcPath.c_str(), 0600) != 0) return -1;
  return open(arcPath.c_str(), O_RDWR | O_CLOEXEC);
}

// The folder held by a paused run: a second run there writes one line and
// nothing else and asks nothing; the first run ends as if alone and leaves
// nothing but track files.
TEST(OutputFolderTest, ASecondRunInAHeldFolderIsRefused) {
  ScratchFolder work;
  const std::map<std::string, std::string> alone = CompleteRun(work.path(), {});
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  int fifo = ArcFileFifo(dir);
  ASSERT_NE(fifo, -1);
  const std::string arcFile = S1ArcFile();
  const std::string firstPart = UpToLine(arcFile, 1000);
  RunResult second;
  int firstPid = 0;
  std::map<std::string, std::string> whileHeld;
  std::map<std::string, std::string> afterSecond;
  RunOptions options;
  options.whenStarted = [&](int pid) {
    firstPid = pid;
    Watchdog watchdog(pid, 60);
    Feed(fifo, firstPart);
    ASSERT_TRUE(testsupport::WaitUntilAsleep(pid, fifo));
    whileHeld = FolderFiles(dir);
    second = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    afterSecond = FolderFiles(dir);
    Feed(fifo, arcFile.substr(firstPart.size()));
    close(fifo);
    fifo = -1;
  };
  RunResult first = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n", options);
  if (fifo != -1) close(fifo);
  EXPECT_EQ(second.status, 4);
  EXPECT_EQ(second.err,
            "road2trk: another run (process " + std::to_string(firstPid) +
                ") is writing track files in " +
                dir.lexically_normal().string() + "; wait for it to end\r\n");
  EXPECT_EQ(second.out, "");  // nothing asked
  EXPECT_EQ(afterSecond, whileHeld);
  EXPECT_EQ(whileHeld[LockName], std::to_string(firstPid) + "\n");
  // s0's three files are new: the journal says so before they are made.
  EXPECT_TRUE(whileHeld[JournalName].starts_with("road2trk journal\nnew "))
      << whileHeld[JournalName];
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(FolderFiles(dir), alone);
}

// Two runs started a few milliseconds apart over a tree whose arcs pass
// 4 MiB: whichever way they meet, every track file holds its header and
// whole segments, and a run refused says so.
TEST(OutputFolderTest, RunsStartedTogetherNeverMixTheirFiles) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const std::map<std::string, std::string> twice =
      CompleteRun(work.path(), once);
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path dir = work.path() / ("t" + std::to_string(trial));
    MakeTree(dir);
    RunResult a;
    std::thread first(
        [&] { a = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + trial * 3));
    RunResult b = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    first.join();
    std::map<std::string, std::string> files = FolderFiles(dir);
    for (const auto& [name, bytes] : TrackFilesOf(dir)) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(HoldsWholeSegments(bytes, FileHeader));
    }
    const int refused = (a.status == 4) + (b.status == 4);
    EXPECT_LE(refused, 1);
    for (const RunResult* r : {&a, &b}) {
      if (r->status == 4) {
        // The holder may have ended between the refusal and the reading of
        // its process id: the line then names no process.
        EXPECT_TRUE(r->err.starts_with("road2trk: another run (process ") ||
                    r->err.starts_with("road2trk: another run is writing "))
            << r->err;
      } else {
        EXPECT_EQ(r->status, 0) << r->err;
      }
    }
    EXPECT_EQ(files, refused == 1 ? once : twice);
    fs::remove_all(dir);
  }
}

// A run killed (SIGKILL) at a few moments, on a fresh folder and over the
// files of an earlier run; then a complete run: the files are those of the
// complete run alone on the folder as it was before the killed run, and
// the complete run says what it took back.
TEST(OutputFolderTest, AKilledRunIsTakenBackByTheNext) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const std::map<std::string, std::string> twice =
      CompleteRun(work.path(), once);
  const std::string arcFile = S1ArcFile();
  struct Moment {
    const char* name;
    std::size_t fed;  // bytes of s1's arc file fed before the kill
    int created;      // track files the killed run created
    // Existing track files its writes had reached (arcs are gathered per
    // file before they go out: s0's small arcs had not).
    int reached;
  };
  // After s0's three files; inside the large arc once a piece of 4 MiB of
  // it (some 145,000 vertex lines) is in A.trk; after the large arc, inside
  // D's arc, whose file is made before its vertices are read.
  const Moment moments[] = {
      {"after s0", LinesBytes(arcFile, 2), 3, 0},
      {"between the pieces of a large arc", LinesBytes(arcFile, 2 + 150000), 3,
       1},
      {"after the large arc",
       LinesBytes(arcFile, 2 + LargeArcVertices + 1 + 10), 4, 1},
  };
  for (bool append : {false, true}) {
    for (const Moment& m : moments) {
      SCOPED_TRACE(std::string(m.name) + (append ? ", appending" : ""));
      const fs::path dir = work.path() / "killed";
      MakeTree(dir);
      if (append) {
        for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
      }
      int fifo = ArcFileFifo(dir);
      ASSERT_NE(fifo, -1);
      RunOptions options;
      options.whenStarted = [&](int pid) {
        Watchdog watchdog(pid, 60);
        Feed(fifo, arcFile.substr(0, m.fed));
        EXPECT_TRUE(testsupport::WaitUntilAsleep(pid, fifo));
        kill(pid, SIGKILL);
      };
      RunResult killed =
          RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n", options);
      close(fifo);
      EXPECT_EQ(killed.signal, SIGKILL);
      EXPECT_TRUE(fs::exists(dir / JournalName));
      if (m.fed == moments[1].fed) {
        // A piece of the large arc reached A.trk before the kill.
        const std::size_t before = append ? once.at("A.trk").size() : 0;
        EXPECT_GT(fs::file_size(dir / "A.trk"),
                  before + (std::size_t{4} << 20));
      }
      // The run left something to take back.
      const std::map<std::string, std::string> none;
      EXPECT_NE(TrackFilesOf(dir), append ? once : none);

      fs::remove(dir / "f/s1/road/roadntwk.arc");
      WriteFile(dir / "f/s1/road/roadntwk.arc", arcFile);
      RunResult complete = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
      EXPECT_EQ(complete.status, 0);
      // Appending, only the files the killed run's writes reached changed;
      // a journal that took nothing back is removed without a word.
      const int changed = append ? m.reached : m.created;
      EXPECT_EQ(complete.err,
                changed == 0
                    ? std::string()
                    : "road2trk: an earlier run in this folder ended without "
                      "finishing; its arcs were taken back out of " +
                          std::to_string(changed) + " track files (" +
                          std::to_string(append ? 0 : m.created) +
                          " removed)\r\n");
      EXPECT_EQ(FolderFiles(dir), append ? twice : once);
      fs::remove_all(dir);
    }
  }
}

// Journals that cannot be used: the run ends with 5 before it asks
// anything, and nothing in the folder changes.
TEST(OutputFolderTest, AJournalThatCannotBeUsedChangesNothing) {
  struct Case {
    const char* name;
    std::string journal;  // empty: a link to a journal
    std::string reason;
  };
  const Case cases[] = {
      {"damaged", "road2trk journal\nwas 1 5 A.trk\nlost 5 B.trk\n",
       "its line 3 is damaged"},
      {"not a journal", "H  COORDINATE SYSTEM\r\n", "its line 1 is damaged"},
      {"a name outside the folder", "road2trk journal\nnew 8 ../x.trk\n",
       "it names ../x.trk, which is no track file of this folder"},
      {"no track file", "road2trk journal\nnew 8 dir1.txt\n",
       "it names dir1.txt, which is no track file of this folder"},
      {"a link", "road2trk journal\nwas 0 5 L.trk\n", "L.trk is a link"},
      {"the journal a link", "", "it is a link"},
      {"another user's", "road2trk journal\nwas 0 5 A.trk\n",
       "it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && geteuid() != 0) {
      continue;  // only root can give a file away
    }
    ScratchFolder work;
    const fs::path dir = work.path() / "dir";
    MakeTree(dir);
    WriteFile(dir / "A.trk", std::string(FileHeader) + "\r\nH  A");
    WriteFile(work.path() / "outside.trk", "outside\r\n");
    fs::create_symlink(work.path() / "outside.trk", dir / "L.trk");
    if (c.journal.empty()) {
      WriteFile(work.path() / "journal", "road2trk journal\nnew 5 A.trk\n");
      fs::create_symlink(work.path() / "journal", dir / JournalName);
    } else {
      WriteFile(dir / JournalName, c.journal);
    }
    if (std::string(c.name) == "another user's") {
      ASSERT_EQ(chown((dir / JournalName).c_str(), 65534, 65534), 0);
    }
    const std::map<std::string, std::string> before = FolderFiles(dir);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "road2trk: cannot undo the earlier run recorded in " +
                         (dir / JournalName).lexically_normal().string() +
                         ": " + c.reason + "; move it away to go on\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FolderFiles(dir), before);
    EXPECT_EQ(ReadFile(work.path() / "outside.trk"), "outside\r\n");
  }
}

// Runs the converter as a user other than root when the test is root, so
// that permissions refuse what they refuse a user.
RunOptions AsAUser() {
  RunOptions options;
  if (geteuid() == 0) {
    options.inChild = [] {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    };
  }
  return options;
}

// A folder that refuses the lock file is written as before, unprotected,
// but for the run log: a new file it cannot take either, so the run ends
// with 38 once every arc is in its file. A track file that can only be read
// ends the run with 47 and the system's reason.
TEST(OutputFolderTest, FoldersAndFilesThatRefuseWriting) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const std::map<std::string, std::string> twice =
      CompleteRun(work.path(), once);
  fs::permissions(work.path(), fs::perms::all);
  // A copy of the program that the other user may run.
  const fs::path binary = work.path() / "road2trk";
  fs::copy_file(ROAD2TRK_BINARY, binary);

  // The track files may be appended to, the folder takes no new file.
  const fs::path locked = work.path() / "locked";
  MakeTree(locked);
  for (const auto& [name, bytes] : once) {
    WriteFile(locked / name, bytes);
    fs::permissions(locked / name, fs::perms::all);
  }
  fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  if (geteuid() != 0) {
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
  }
  RunResult r =
      RunConverter(binary.string(), locked.string(), "1\n", AsAUser());
  // Every arc reached its file; the run log, a new file, cannot be made.
  EXPECT_EQ(r.status, 38) << r.err;
  EXPECT_EQ(r.err, "road2trk: severe (38): error during write, unit 40, file " +
                       (locked / testsupport::RunLogFileName).string() +
                       "\r\nroad2trk: Permission denied\r\n");
  EXPECT_EQ(FolderFiles(locked), twice);
  // With a journal there the run may not go on: its undoing would later cut
  // this run's arcs out too.
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
  WriteFile(locked / JournalName, "road2trk journal\nnew 5 A.trk\n");
  if (geteuid() != 0) {
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
  }
  const std::map<std::string, std::string> withJournal = FolderFiles(locked);
  r = RunConverter(binary.string(), locked.string(), "1\n", AsAUser());
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "road2trk: cannot undo the earlier run recorded in " +
                       (locked / JournalName).lexically_normal().string() +
                       ": " + locked.lexically_normal().string() +
                       " cannot be locked (Permission denied); make the "
                       "folder writable, then run again\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FolderFiles(locked), withJournal);
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);

  // A read-only track file in a folder the run may write.
  const fs::path readOnly = work.path() / "read-only";
  MakeTree(readOnly);
  fs::permissions(readOnly, fs::perms::all);
  WriteFile(readOnly / "A.trk", once.at("A.trk"));
  fs::permissions(readOnly / "A.trk", fs::perms::owner_read |
                                          fs::perms::group_read |
                                          fs::perms::others_read);
  r = RunConverter(binary.string(), readOnly.string(), "1\n", AsAUser());
  EXPECT_EQ(r.status, 47);
  EXPECT_EQ(r.err,
            "road2trk: severe (47): write to READONLY file, unit 30, "
            "file " +
                (readOnly / "A.trk").lexically_normal().string() +
                "\r\nroad2trk: Permission denied\r\n");
  EXPECT_EQ(TrackFilesOf(readOnly),
            (std::map<std::string, std::string>{{"A.trk", once.at("A.trk")}}));
  EXPECT_FALSE(fs::exists(readOnly / LockName));
  EXPECT_FALSE(fs::exists(readOnly / JournalName));
}

#ifdef ROAD2TRK_REFUSE_STAT
// A track file whose size the system will not tell (fstat refused) can be
// neither recorded in the journal nor cut back after a refused write: the
// run ends with 39 before anything reaches it, and leaves no journal.
TEST(OutputFolderTest, ATrackFileWhoseSizeCannotBeToldIsNeverWritten) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
  RunOptions options;
  options.inChild = [] {
    setenv("LD_PRELOAD", ROAD2TRK_REFUSE_STAT, 1);
    setenv("REFUSE_STAT_OF", "/B.trk", 1);
    // A sanitized program takes its runtime after the preloaded library.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  };
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n", options);
  EXPECT_EQ(r.status, 39);
  EXPECT_EQ(r.err, "road2trk: severe (39): error during read, unit 30, file " +
                       (dir / "B.trk").lexically_normal().string() +
                       "\r\nroad2trk: Input/output error\r\n");
  EXPECT_EQ(ReadFile(dir / "B.trk"), once.at("B.trk"));
  for (const auto& [name, bytes] : TrackFilesOf(dir)) {
    EXPECT_TRUE(HoldsWholeSegments(bytes, once.at(name))) << name;
  }
  EXPECT_FALSE(fs::exists(dir / JournalName));
  EXPECT_FALSE(fs::exists(dir / LockName));
}
#endif

// Anything but a regular file at the lock file's name: status 5, nothing
// asked, read or written (the lock and the journal were turned off by it).
TEST(OutputFolderTest, AnythingButAFileAtTheLockNameIsRefused) {
  struct Case {
    const char* name;
    const char* stands;
  };
  const Case cases[] = {{"folder", "a folder"},
                        {"link to a file", "a link"},
                        {"dangling link", "a link"},
                        {"named pipe", "a named pipe"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder work;
    const fs::path dir = work.path() / "dir";
    MakeTree(dir);
    const fs::path lock = dir / LockName;
    const std::string kind = c.name;
    if (kind == "folder") fs::create_directory(lock);
    if (kind == "link to a file") fs::create_symlink(dir / "dir1.txt", lock);
    if (kind == "dangling link") fs::create_symlink(work.path() / "gone", lock);
    if (kind == "named pipe") {
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    }
    const std::map<std::string, std::string> before = FolderFiles(dir);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "road2trk: cannot lock " +
                         dir.lexically_normal().string() + ": " + c.stands +
                         " stands at road2trk.lock; remove it to go on\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FolderFiles(dir), before);
    EXPECT_FALSE(fs::exists(dir / JournalName));
  }
}

// A closed standard input reads its end as the null device gives it, and a
// closed standard output never lets the lock file take its place: a second
// run still reads the first one's process id there.
TEST(OutputFolderTest, ClosedStandardStreamsAreTheNullDevice) {
  ScratchFolder work;
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  RunOptions nullInput;
  nullInput.inChild = [] {
    int fd = open("/dev/null", O_RDONLY);
    dup2(fd, 0);
    close(fd);
  };
  RunResult fromNull =
      RunConverter(ROAD2TRK_BINARY, dir.string(), "", nullInput);
  EXPECT_EQ(fromNull.status, 24) << fromNull.err;
  fs::remove_all(dir);
  MakeTree(dir);
  RunOptions closedInput;
  closedInput.inChild = [] { close(0); };
  RunResult closed =
      RunConverter(ROAD2TRK_BINARY, dir.string(), "", closedInput);
  EXPECT_EQ(closed.status, fromNull.status);
  EXPECT_EQ(closed.err, fromNull.err);
  EXPECT_EQ(closed.out, fromNull.out);
  EXPECT_EQ(FolderFiles(dir), FolderFiles(dir));
  EXPECT_FALSE(fs::exists(dir / LockName));
  closedInput.arguments = {"--unnamed", "write"};
  closed = RunConverter(ROAD2TRK_BINARY, dir.string(), "", closedInput);
  EXPECT_EQ(closed.status, 0) << closed.err;

  // Standard output closed, the run paused on a named pipe: the lock file
  // holds its id, not the echo of the folder lists.
  const fs::path held = work.path() / "held";
  MakeTree(held);
  int fifo = ArcFileFifo(held);
  ASSERT_NE(fifo, -1);
  const fs::path pidFile = work.path() / "pid";
  RunOptions closedOutput;
  closedOutput.arguments = {"--unnamed", "write"};
  closedOutput.inChild = [pidFile] {
    close(1);
    std::FILE* f = std::fopen(pidFile.c_str(), "w");
    if (f == nullptr) _exit(126);
    std::fprintf(f, "%d", static_cast<int>(getpid()));
    std::fclose(f);
  };
  RunResult first;
  std::thread run([&] {
    first = RunConverter(ROAD2TRK_BINARY, held.string(), "", closedOutput);
  });
  const std::string arcFile = S1ArcFile();
  const std::string firstPart = UpToLine(arcFile, 1000);
  Feed(fifo, firstPart);
  std::string pid;
  for (int i = 0; i < 6000 && pid.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fs::exists(pidFile)) pid = ReadFile(pidFile);
  }
  ASSERT_FALSE(pid.empty());
  {
    Watchdog watchdog(std::stoi(pid), 60);
    EXPECT_TRUE(testsupport::WaitUntilAsleep(std::stoi(pid), fifo));
    EXPECT_EQ(ReadFile(held / LockName), pid + "\n");
    RunResult second = RunConverter(ROAD2TRK_BINARY, held.string(), "1\n");
    EXPECT_EQ(second.status, 4);
    EXPECT_EQ(second.err, "road2trk: another run (process " + pid +
                              ") is writing track files in " +
                              held.lexically_normal().string() +
                              "; wait for it to end\r\n");
    Feed(fifo, arcFile.substr(firstPart.size()));
    close(fifo);
    run.join();
  }
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(FolderFiles(held), CompleteRun(work.path(), {}));
}

// Journals that take nothing back: one its run marked complete, one whose
// last line a power loss left as zero bytes. Neither says a word, and the
// files stay as they are.
TEST(OutputFolderTest, JournalsThatTakeNothingBackAreRemovedSilently) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const std::map<std::string, std::string> twice =
      CompleteRun(work.path(), once);
  std::string torn = "road2trk journal\nwas ";
  torn += std::to_string(once.at("A.trk").size());
  torn += " 5 A.trk\n";
  torn.append(40, '\0');
  const std::string journals[] = {
      "road2trk journal\nwas 12 5 A.trk\nnew 5 B.trk\ncomplete\n",
      torn,
      std::string(30, '\0'),
  };
  for (const std::string& journal : journals) {
    SCOPED_TRACE(journal.substr(0, 40));
    const fs::path dir = work.path() / "dir";
    MakeTree(dir);
    for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
    WriteFile(dir / JournalName, journal);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FolderFiles(dir), twice);
    fs::remove_all(dir);
  }
}

// An undo of more files than the hard open-file limit lets the process hold
// at once: each file is restored alone.
TEST(OutputFolderTest, AnUndoOfManyFilesPassesTheOpenFileLimit) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const std::map<std::string, std::string> twice =
      CompleteRun(work.path(), once);
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
  std::vector<std::string> lines = {"road2trk journal"};
  constexpr int Created = 150;
  for (int i = 0; i < Created; ++i) {
    std::string name = std::to_string(i + 100);
    name.insert(name.begin(), 'N');
    name += ".trk";
    WriteFile(dir / name, std::string(FileHeader));
    lines.push_back("new 8 " + name);
  }
  std::size_t existing = 0;
  for (const auto& [name, bytes] : once) {
    if (!name.ends_with(".trk")) continue;
    ++existing;
    WriteFile(dir / name, bytes + "\r\nH  half");
    lines.push_back("was " + std::to_string(bytes.size()) + " " +
                    std::to_string(name.size()) + " " + name);
  }
  std::string journal;
  for (const std::string& line : lines) journal += line + "\n";
  WriteFile(dir / JournalName, journal);
  RunOptions options;
  options.inChild = [] {
    rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  };
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "road2trk: an earlier run in this folder ended without "
            "finishing; its arcs were taken back out of " +
                std::to_string(Created + existing) + " track files (" +
                std::to_string(Created) + " removed)\r\n");
  EXPECT_EQ(FolderFiles(dir), twice);
}

// An undo killed part-way keeps its journal, and what it restored stays
// restored; the next run makes the rest (cutting back and removing again
// change nothing) and the folder ends as one whole undo leaves it.
TEST(OutputFolderTest, AnUndoKilledPartWayIsMadeWholeByTheNext) {
  ScratchFolder work;
  const fs::path dir = work.path() / "dir";
  constexpr int Pairs = 1500;
  // N files the crashed run created, W files it appended to.
  auto name = [](char kind, int i) {
    return std::string(1, kind) + std::to_string(10000 + i) + ".trk";
  };
  std::map<std::string, std::string> before;
  auto setUp = [&] {
    fs::remove_all(dir);
    MakeTree(dir);
    std::string journal = "road2trk journal\n";
    for (int i = 0; i < Pairs; ++i) {
      WriteFile(dir / name('N', i), std::string(FileHeader));
      journal += "new 10 " + name('N', i) + "\n";
      const std::string was = std::string(FileHeader) + Segment(name('W', i));
      before[name('W', i)] = was;
      WriteFile(dir / name('W', i), was + Segment("later"));
      journal +=
          "was " + std::to_string(was.size()) + " 10 " + name('W', i) + "\n";
    }
    WriteFile(dir / JournalName, journal);
  };
  // Killed once the undo has begun (its first file gone), until a kill
  // lands before its end.
  bool landed = false;
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    setUp();
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) dup2(null, fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      execl(ROAD2TRK_BINARY, "road2trk", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(dir / name('N', 0)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    landed =
        fs::exists(dir / JournalName) && fs::exists(dir / name('N', Pairs - 1));
  }
  ASSERT_TRUE(landed) << "no kill landed inside the undo";
  EXPECT_FALSE(fs::exists(dir / name('N', 0)));
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with(
      "road2trk: an earlier run in this folder ended without finishing; its "
      "arcs were taken back out of "))
      << r.err;
  EXPECT_EQ(FolderFiles(dir), CompleteRun(work.path(), before));
}

// Another user's lock file left in a shared folder (sticky, as /tmp is):
// one this user may read is locked and left as found, never a 28; one it
// may not open leaves the run unprotected, and it says so. A run refused
// names no process that has ended.
TEST(OutputFolderTest, AnotherUsersLockFileInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make another's file";
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  fs::permissions(work.path(), fs::perms::all);
  const fs::path binary = work.path() / "road2trk";
  fs::copy_file(ROAD2TRK_BINARY, binary);
  struct Case {
    fs::perms mode;
    std::string err;
  };
  const fs::path dir = work.path() / "shared";
  const std::string shown = dir.lexically_normal().string();
  const Case cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read,
       ""},
      {fs::perms::owner_read | fs::perms::owner_write,
       "road2trk: cannot lock " + shown +
           " (Permission denied); going on without protection against a "
           "second run or a crash\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err.empty() ? "readable" : "unreadable");
    MakeTree(dir);
    fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
    WriteFile(dir / LockName, "999999999\n");
    fs::permissions(dir / LockName, c.mode);
    RunResult r = RunConverter(binary.string(), dir.string(), "1\n", AsAUser());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    std::map<std::string, std::string> files = FolderFiles(dir);
    EXPECT_EQ(files[LockName], "999999999\n");
    files.erase(LockName);
    EXPECT_EQ(files, once);
    fs::remove_all(dir);
  }

  MakeTree(dir);
  const std::string lockName = (dir / LockName).string();
  platform::FolderLock lock = platform::TakeFolderLock(lockName);
  ASSERT_EQ(lock.outcome, platform::LockOutcome::Taken);
  WriteFile(dir / LockName, "999999999\n");
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "road2trk: another run is writing track files in " + shown +
                       "; wait for it to end\r\n");
  EXPECT_EQ(platform::ReleaseFolderLock(lockName, lock),
            platform::SystemError::None);
}

// trkexport looks at the lock of a folder it reads (it holds it a moment):
// a run starting meanwhile waits that out instead of being refused.
TEST(OutputFolderTest, ALookAtTheLockNeverMakesARunRefuse) {
  ScratchFolder work;
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  WriteFile(dir / "f/s1/road/roadntwk.arc",
            Header(2, 1, 9) + Arc(1, 10, 300) + Arc(4, 20, 7));
  std::atomic<bool> stop = false;
  std::thread look([&] {
    const std::string lockName = (dir / LockName).string();
    while (!stop) (void)platform::FolderLockHeld(lockName);
  });
  int refused = 0;
  for (int trial = 0; trial < 40; ++trial) {
    RunOptions options;
    options.arguments = {"--unnamed", "write"};
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "", options);
    refused += r.status == 4;
    EXPECT_TRUE(r.status == 0 || r.status == 4) << r.err;
  }
  stop = true;
  look.join();
  EXPECT_EQ(refused, 0);
}

// The order in which a run has its writes reach the disk, as the system
// calls of all its threads show it: each file's journal line synced before
// a segment is written into the file (a file the run creates gets its
// header at once, before: left unrecorded by a power loss, it holds what a
// new file holds), and no sync for a file whose line is there already,
// though lines of files not written yet wait; every track file (the whole
// file system) before the journal's complete mark, and the mark before the
// journal goes.
TEST(OutputFolderTest, TheJournalReachesTheDiskBeforeTheFiles) {
  const fs::path strace = "/usr/bin/strace";
  if (!fs::exists(strace)) GTEST_SKIP() << "no strace to watch the calls";
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    const fs::path dir = work.path() / (std::string("dir") + threads);
    MakeTree(dir);
    // s3 meets E (gathered, not written) before a segment of A that goes
    // out at once, in pieces: A's line is on the disk by then, E's is not.
    WriteFile(dir / "f/dir2.txt", "s0\r\ns1\r\ns2\r\ns3\r\n");
    WriteFile(dir / "f/s3/road/road.atr",
              Header(5, 1, 9) + Names + "x,5,1,E\r\n");
    WriteFile(dir / "f/s3/road/roadntwk.arc",
              Header(2, 1, 9) + Arc(5, 4, 11) + Arc(1, LargeArcVertices, 40));
    // A.trk exists (its first change comes later), the others are created.
    WriteFile(dir / "A.trk", once.at("A.trk"));
    const fs::path trace = work.path() / (std::string("trace") + threads);
    RunOptions options;
    options.threads = threads;
    // LeakSanitizer cannot work under ptrace: a sanitized build leaves its
    // leak check out here.
    options.arguments = {"-f",
                         "-qq",
                         "-E",
                         "ASAN_OPTIONS=detect_leaks=0",
                         "-o",
                         trace.string(),
                         "-e",
                         "trace=openat,write,pwrite64,fdatasync,fsync,syncfs,"
                         "unlink,unlinkat",
                         "-s",
                         "64",
                         ROAD2TRK_BINARY};
    RunResult r = RunConverter(strace.string(), dir.string(), "1\n", options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(ReadFile(trace));
    std::string journalFd;
    std::map<std::string, std::string> trackFds;  // descriptor, name
    std::set<std::string> headerDue;  // created, its header not yet written
    // Each name's journal line, counted from 1; the lines written and those
    // synced.
    std::map<std::string, int> lineOf;
    int written = 0;
    int synced = 0;
    bool filesSynced = false;
    bool marked = false;
    bool markSynced = false;
    int created = 0;
    int segmentWrites = 0;
    int writesPastWaitingLines = 0;
    // A call another thread's call interrupted in the trace, by process:
    // taken whole where it ends.
    std::map<std::string, std::string> unfinished;
    for (std::string line; std::getline(lines, line);) {
      const std::string pid = line.substr(0, line.find(' '));
      if (const std::size_t cut = line.find(" <unfinished ...>");
          cut != std::string::npos) {
        unfinished[pid] = line.substr(0, cut);
        continue;
      }
      if (const std::size_t resumed = line.find(" resumed>");
          resumed != std::string::npos) {
        line = unfinished[pid] + line.substr(resumed + 9);
      }
      SCOPED_TRACE(line);
      const std::size_t eq = line.rfind("= ");
      const std::string result =
          eq == std::string::npos ? "" : line.substr(eq + 2);
      auto fdOf = [&](const char* call) {
        const std::size_t at = line.find(call);
        if (at == std::string::npos) return std::string();
        const std::size_t open = at + std::strlen(call);
        return line.substr(open, line.find_first_of(",)", open) - open);
      };
      // The string a call was given, as the trace shows it.
      const std::size_t quote = line.find('"');
      const std::string text =
          quote == std::string::npos
              ? ""
              : line.substr(quote + 1, line.find("\", ", quote) - quote - 1);
      const std::string writeFd = fdOf("write(");
      if (line.find("openat(") != std::string::npos) {
        if (line.find("road2trk.journal") != std::string::npos &&
            line.find("O_CREAT") != std::string::npos) {
          journalFd = result;
        } else if (text.ends_with(".trk") &&
                   result.find('-') == std::string::npos) {
          if (line.find("O_CREAT") != std::string::npos) {
            headerDue.insert(result);
            ++created;
          }
          trackFds[result] = text;
        }
      } else if (!journalFd.empty() && writeFd == journalFd) {
        if (text == "complete\\n") {
          EXPECT_TRUE(filesSynced);
          marked = true;
          continue;
        }
        // "new 5 B.trk\n" or "was 4711 5 A.trk\n", after the header in
        // the first write.
        std::istringstream words(
            text.substr(text.rfind("journal\\n") == std::string::npos
                            ? 0
                            : text.find("\\n") + 2));
        std::string kind, number, name;
        words >> kind >> number;
        if (kind == "was") words >> number;
        words >> name;
        ASSERT_TRUE(name.ends_with(".trk\\n") || name.ends_with("runs.txt\\n"));
        name.resize(name.size() - 2);
        lineOf.emplace(name, ++written);
      } else if (headerDue.erase(writeFd) > 0) {
        EXPECT_NE(line.find("\"H  COORDINATE"), std::string::npos)
            << "a created file's first write is its header";
      } else if (trackFds.count(writeFd) > 0) {
        const std::string& name = trackFds[writeFd];
        ASSERT_EQ(lineOf.count(name), 1u) << "written unrecorded";
        EXPECT_LE(lineOf[name], synced) << "written before its line was synced";
        EXPECT_FALSE(marked);
        ++segmentWrites;
        writesPastWaitingLines += written > synced;
      } else if (!journalFd.empty() && fdOf("fdatasync(") == journalFd) {
        synced = written;
        if (marked) markSynced = true;
      } else if (line.find("syncfs(") != std::string::npos) {
        filesSynced = true;
      } else if (line.find("road2trk.journal") != std::string::npos &&
                 line.find("unlink") != std::string::npos) {
        EXPECT_TRUE(markSynced);
      }
    }
    EXPECT_FALSE(journalFd.empty());
    EXPECT_GT(created, 0);
    EXPECT_GT(segmentWrites, 0);
    EXPECT_GT(writesPastWaitingLines, 0);
    EXPECT_TRUE(markSynced);
  }
}

// A road file or a grid file that is a named pipe no one writes: SIGINT
// ends the wait as it ends every other, at one thread and with workers.
class NamedPipeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NamedPipeTest, AnInterruptEndsTheWaitForAWriter) {
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid file" : "road file");
    ScratchFolder work;
    const fs::path dir = work.path() / "dir";
    MakeTree(dir);
    const fs::path pipe =
        grid ? work.path() / "grid.par" : dir / "f/s1/road/roadntwk.arc";
    fs::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RunOptions options;
    options.threads = GetParam();
    if (grid) options.arguments = {"--datum-grid", pipe.string()};
    bool fired = true;
    bool waited = false;
    options.whenStarted = [&](int pid) {
      Watchdog watchdog(pid, 20);
      waited = testsupport::WaitUntilAsleep(pid);
      kill(pid, SIGINT);
      // The run ends at once; the watchdog ends one that does not.
      const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
      while (fs::exists(stat) &&
             ReadFile(stat).find(") Z") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      fired = watchdog.Stop();
    };
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n", options);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(fired);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.err,
              "road2trk: error (200): program aborting due to control-C "
              "event\r\n");
    EXPECT_FALSE(fs::exists(dir / LockName));
    EXPECT_FALSE(fs::exists(dir / JournalName));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, NamedPipeTest, ::testing::Values("1", "4"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) + "Threads";
                         });
#endif

#ifdef _WIN32
// `path` opened by this process as another program (a virus scanner, a
// backup tool) would: sharing only what `share` lets others do.
class HeldOpen {
 public:
  HeldOpen(const fs::path& path, DWORD share)
      : h_(CreateFileW(path.wstring().c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { Close(); }
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (IsOpen()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// A lock file another program holds open without sharing it: the run
// waits some two seconds, then ends with 4, asking for the program to be
// closed; nothing else is touched. Once it lets go, a run goes as usual.
TEST(OutputFolderTest, ALockFileAnotherProgramHoldsIsWaitedForThenRefused) {
  ScratchFolder work;
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  WriteFile(dir / LockName, "999999999\n");
  const std::map<std::string, std::string> before = FolderFiles(dir);
  HeldOpen held(dir / LockName, 0);
  ASSERT_TRUE(held.IsOpen());
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "road2trk: another program holds " +
                       (dir / LockName).lexically_normal().string() +
                       " open; close it and run again\r\n");
  EXPECT_EQ(r.out, "");
  held.Close();
  EXPECT_EQ(FolderFiles(dir), before);
  r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderFiles(dir), CompleteRun(work.path(), {}));
}

// The undo meets a track file another program holds without sharing it:
// nothing is changed, the journal stays, and the line says to close the
// program (never to move the journal away). Once it lets go, the next run
// takes the crashed run's arcs back out.
TEST(OutputFolderTest, AnUndoWaitsForATrackFileAnotherProgramHolds) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
  WriteFile(dir / "A.trk", once.at("A.trk") + Segment("crashed"));
  WriteFile(dir / "E.trk", std::string(FileHeader) + Segment("crashed"));
  WriteFile(dir / JournalName, "road2trk journal\nwas " +
                                   std::to_string(once.at("A.trk").size()) +
                                   " 5 A.trk\nnew 5 E.trk\n");
  const std::map<std::string, std::string> crashed = FolderFiles(dir);
  HeldOpen held(dir / "A.trk", FILE_SHARE_READ);
  ASSERT_TRUE(held.IsOpen());
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 5);
  const std::string prefix =
      "road2trk: cannot undo the earlier run recorded in " +
      (dir / JournalName).lexically_normal().string() + ": " +
      (dir / "A.trk").lexically_normal().string() + ": ";
  EXPECT_TRUE(r.err.starts_with(prefix)) << r.err;
  EXPECT_TRUE(
      r.err.ends_with("; close the program that holds it and run "
                      "again\r\n"))
      << r.err;
  EXPECT_EQ(r.out, "");
  held.Close();
  EXPECT_EQ(FolderFiles(dir), crashed);
  r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "road2trk: an earlier run in this folder ended without "
            "finishing; its arcs were taken back out of 2 track files (1 "
            "removed)\r\n");
  EXPECT_EQ(FolderFiles(dir), CompleteRun(work.path(), once));
}

// A journal another program holds open (sharing it, as scanners do) is
// still removed, through the run's own handle: a complete journal left
// that way is passed over silently and the run ends with 0, not 28.
TEST(OutputFolderTest, AJournalAnotherProgramHoldsIsRemovedAllTheSame) {
  ScratchFolder work;
  const std::map<std::string, std::string> once = CompleteRun(work.path(), {});
  const fs::path dir = work.path() / "dir";
  MakeTree(dir);
  for (const auto& [name, bytes] : once) WriteFile(dir / name, bytes);
  WriteFile(dir / JournalName, "road2trk journal\nnew 5 E.trk\ncomplete\n");
  {
    HeldOpen held(dir / JournalName,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.IsOpen());
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(dir / JournalName));
  EXPECT_FALSE(fs::exists(dir / LockName));
  EXPECT_EQ(FolderFiles(dir), CompleteRun(work.path(), once));
}
#endif

}  // namespace
}  // namespace e2e
