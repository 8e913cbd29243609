// Every way a run ends: bad input, refused writes and interrupts, each in a
// whole run of the converter. Track files finished before a failure must be
// whole, and an interrupted run leaves every track file a prefix, ending at a
// segment's end, of the file an uninterrupted run writes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find("\r\n") + 2);
}

// The *.trk files of a folder and their bytes.
[[maybe_unused]] std::map<std::string, std::string> TrackFiles(
    const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".trk") && e.is_regular_file()) {
      files[name] = ReadFile(e.path());
    }
  }
  return files;
}

// A first sub-folder "ok" that writes Good.trk, then the sub-folder "bad",
// then "late", which a run that fails in "bad" never writes.
const std::string GoodTrack = std::string(FileHeader) +
                              Segment("Goodfok_00000001") +
                              "T  N36.0000000 E139.8333333\r\n";
Files WithGoodFirst(Files bad) {
  Files files = {
      {"dir1.txt", "f\r\n"},
      {"f/dir2.txt", "ok\r\nbad\r\nlate\r\n"},
      {"f/ok/road/road.atr", Header(1, 1, 9) + "x,1,1,Good\r\n"},
      {"f/ok/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n"},
      {"f/late/road/road.atr", Header(1, 1, 9) + "x,1,1,Late\r\n"},
      {"f/late/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n"},
  };
  files.insert(files.end(), bad.begin(), bad.end());
  return files;
}

struct BadInputCase {
  const char* name;
  // The tree's first sub-folder is "ok", converted whole before the failure:
  // Good.trk is written as it is, and no sub-folder after the failing one.
  bool goodFirst;
  Files files;
  const char* answer;
  int status;
  std::string line;  // the first line after "road2trk: ", up to "file "
  std::string file;  // relative to the working folder, or a fixed name
  // The second line after "road2trk: ", if any: the system's message for
  // `systemError` (an errno value; on Windows the line is only looked for),
  // or `second` followed by the full path of `secondFile`, if any.
  int systemError = 0;
  std::string second = {};
  std::string secondFile = {};
};

std::vector<BadInputCase> BadInputCases() {
  const std::string atr = Header(1, 1, 9) + "x,1,1,Road\r\n";
  const std::string arc = Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n";
  const BadInputCase cases[] = {
      // Input files are never created: a missing one is named.
      {"folder list missing",
       false,
       {},
       "0\n",
       29,
       "severe (29): file not found, unit 10, file ",
       "dir1.txt",
       ENOENT},
      {"listed folder without its list",
       true,
       {{"dir1.txt", "f\r\ng\r\n"},
        {"f/dir2.txt", "ok\r\n"},
        {"f/ok/road/road.atr", Header(1, 1, 9) + "x,1,1,Good\r\n"},
        {"f/ok/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n"},
        {"g/readme.txt", "no list here\r\n"}},
       "0\n",
       29,
       "severe (29): file not found, unit 11, file ",
       "g/dir2.txt",
       ENOENT},
      {"attribute file missing", true,
       WithGoodFirst({{"f/bad/road/roadntwk.arc", arc}}), "0\n", 29,
       "severe (29): file not found, unit 20, file ", "f/bad/road/road.atr",
       ENOENT},
      {"arc file missing", true, WithGoodFirst({{"f/bad/road/road.atr", atr}}),
       "0\n", 29, "severe (29): file not found, unit 20, file ",
       "f/bad/road/roadntwk.arc", ENOENT},
      {"name records cut short", true,
       WithGoodFirst({{"f/bad/road/road.atr", Header(3, 1, 9) + "x,1,1,A\r\n"},
                      {"f/bad/road/roadntwk.arc", arc}}),
       "0\n", 24, "severe (24): end-of-file during read, unit 20, file ",
       "f/bad/road/road.atr", 0, "the failing record is line 2"},
      {"arc file ends inside the vertices", true,
       WithGoodFirst({{"f/bad/road/road.atr", atr},
                      {"f/bad/road/roadntwk.arc",
                       Header(1, 1, 9) + "L R 1 3\r\n0 0\r\n"}}),
       "0\n", 24, "severe (24): end-of-file during read, unit 20, file ",
       "f/bad/road/roadntwk.arc", 0, "the failing record is line 3"},
      {"blank road-number field", true,
       WithGoodFirst({{"f/bad/road/road.atr", Header(1, 1, 9) + "x,  ,1,A\r\n"},
                      {"f/bad/road/roadntwk.arc", arc}}),
       "0\n", 24, "severe (24): end-of-file during read, unit -5, file ",
       "=Internal Free-Form Read"},
      {"no answer",
       false,
       {},
       "",
       24,
       "severe (24): end-of-file during read, unit -4, file ",
       "=CONIN$"},
      {"answer not a number",
       false,
       {},
       "yes\n",
       59,
       "severe (59): free-form I/O syntax error, unit -4, file ",
       "=CONIN$",
       0,
       "the failing record is line 1"},
      {"answer too large",
       false,
       {},
       "99999999999\n",
       64,
       "severe (64): input conversion error, unit -4, file ",
       "=CONIN$",
       0,
       "the failing record is line 1"},
      {"data folder missing",
       true,
       {{"dir1.txt", "f\r\nnowhere\r\n"},
        {"f/dir2.txt", "ok\r\n"},
        {"f/ok/road/road.atr", Header(1, 1, 9) + "x,1,1,Good\r\n"},
        {"f/ok/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n"}},
       "0\n",
       29,
       "severe (29): file not found, unit 11, file ",
       "nowhere/dir2.txt",
       ENOENT},
      // The line the name came from, not only the file it would have made.
      {"road name with a slash", true,
       WithGoodFirst({{"f/bad/road/road.atr",
                       Header(2, 1, 9) + "x,2,1,Other\r\nx,1,1,a/b\r\n"},
                      {"f/bad/road/roadntwk.arc", arc}}),
       "0\n", 43, "severe (43): file name specification error, unit 30, file ",
       "a/b.trk", 0, "the road name is on line 3 of ", "f/bad/road/road.atr"},
      {"letter in a coordinate", true,
       WithGoodFirst({{"f/bad/road/road.atr", atr},
                      {"f/bad/road/roadntwk.arc",
                       Header(1, 1, 9) + "L R 1 1\r\n0 1O0\r\n"}}),
       "0\n", 59, "severe (59): free-form I/O syntax error, unit 20, file ",
       "f/bad/road/roadntwk.arc", 0, "the failing record is line 3"},
      {"unreadable existing track file", true,
       WithGoodFirst({{"f/bad/road/road.atr", atr},
                      {"f/bad/road/roadntwk.arc", arc},
                      {"Road.trk", "H  X\r\n'AB'CD\r\n"}}),
       "0\n", 59, "severe (59): free-form I/O syntax error, unit 30, file ",
       "Road.trk", 0, "the failing record is line 2"},
      {"zone outside 1 to 19", true,
       WithGoodFirst({{"f/bad/road/road.atr", Header(0, 1, 0)},
                      {"f/bad/road/roadntwk.arc", arc}}),
       "0\n", 64, "severe (64): input conversion error, unit 20, file ",
       "f/bad/road/road.atr", 0, "the failing record is line 1"},
      {"quoted road number", true,
       WithGoodFirst({{"f/bad/road/road.atr", atr},
                      {"f/bad/road/roadntwk.arc",
                       Header(1, 1, 9) + "L R '1' 1\r\n0 0\r\n"}}),
       "0\n", 64, "severe (64): input conversion error, unit 20, file ",
       "f/bad/road/roadntwk.arc", 0, "the failing record is line 2"},
      // Runs whose first sub-folder fails.
      {"only sub-folder without road.atr",
       false,
       {{"dir1.txt", "f\r\n"},
        {"f/dir2.txt", "s\r\n"},
        {"f/s/road/roadntwk.arc", arc}},
       "0\n",
       29,
       "severe (29): file not found, unit 20, file ",
       "f/s/road/road.atr",
       ENOENT},
      {"only sub-folder without its road folder",
       false,
       {{"dir1.txt", "f\r\n"}, {"f/dir2.txt", "s\r\n"}},
       "0\n",
       29,
       "severe (29): file not found, unit 20, file ",
       "f/s/road/road.atr",
       ENOENT},
      {"only folder missing",
       false,
       {{"dir1.txt", "nowhere\r\n"}},
       "0\n",
       29,
       "severe (29): file not found, unit 11, file ",
       "nowhere/dir2.txt",
       ENOENT},
      {"road name leading out of the folder",
       false,
       {{"dir1.txt", "f\r\n"},
        {"f/dir2.txt", "s\r\n"},
        {"f/s/road/road.atr", Header(1, 1, 9) + "x,1,1,../evil name\r\n"},
        {"f/s/road/roadntwk.arc", arc}},
       "0\n",
       43,
       "severe (43): file name specification error, unit 30, file ",
       "../evil.trk",
       0,
       "the road name is on line 2 of ",
       "f/s/road/road.atr"},
      {"zone 20",
       false,
       {{"dir1.txt", "f\r\n"},
        {"f/dir2.txt", "s\r\n"},
        {"f/s/road/road.atr", Header(0, 1, 20)},
        {"f/s/road/roadntwk.arc", arc}},
       "0\n",
       64,
       "severe (64): input conversion error, unit 20, file ",
       "f/s/road/road.atr",
       0,
       "the failing record is line 1"},
      {"letter opening a coordinate",
       false,
       {{"dir1.txt", "f\r\n"},
        {"f/dir2.txt", "s\r\n"},
        {"f/s/road/road.atr", Header(1, 1, 9) + "x,1,1,R\r\n"},
        {"f/s/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 x1\r\n"}},
       "0\n",
       59,
       "severe (59): free-form I/O syntax error, unit 20, file ",
       "f/s/road/roadntwk.arc",
       0,
       "the failing record is line 3"},
  };
  return {std::begin(cases), std::end(cases)};
}

TEST(BadInputTest, EachDiagnosticOfBadInput) {
  for (const BadInputCase& c : BadInputCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    for (const auto& [name, bytes] : c.files)
      WriteFile(dir.path() / name, bytes);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), c.answer);
    EXPECT_EQ(r.status, c.status);
    auto fullPath = [&](const std::string& name) {
      return (dir.path() / name).lexically_normal().string();
    };
    std::string file =
        c.file.starts_with("=") ? c.file.substr(1) : fullPath(c.file);
    const std::string first = FirstLine(r.err);
    EXPECT_EQ(first, "road2trk: " + c.line + file + "\r\n");
    const std::string second = r.err.substr(first.size());
    if (c.systemError != 0) {
      // The system's own words; Windows has words of its own.
      EXPECT_TRUE(second.starts_with("road2trk: ")) << r.err;
      EXPECT_TRUE(second.ends_with("\r\n")) << r.err;
#ifndef _WIN32
      EXPECT_EQ(second, "road2trk: " +
                            std::string(std::strerror(c.systemError)) + "\r\n");
#endif
    } else if (!c.second.empty()) {
      EXPECT_EQ(second, "road2trk: " + c.second +
                            (c.secondFile.empty() ? std::string()
                                                  : fullPath(c.secondFile)) +
                            "\r\n");
    } else {
      EXPECT_EQ(second, "");
    }
    if (c.goodFirst) {
      EXPECT_EQ(ReadFile(dir.path() / "Good.trk"), GoodTrack);
      EXPECT_FALSE(fs::exists(dir.path() / "Late.trk"));
    }
    // Nothing but track files is created: no input file, no folder.
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      if (testsupport::IsRunLog(e.path())) continue;
      const std::string name =
          fs::relative(e.path(), dir.path()).generic_string();
      bool written = false;
      for (const auto& [path, bytes] : c.files) {
        written = written || path == name || path.starts_with(name + "/");
      }
      EXPECT_TRUE(written || (name.ends_with(".trk") &&
                              name.find('/') == std::string::npos))
          << name;
    }
  }
}

// Sub-folders after the failing one are converted ahead by worker threads;
// nothing of them may show.
TEST(BadInputTest, SameRunAtOneAndFourThreads) {
  for (const BadInputCase& c : BadInputCases()) {
    SCOPED_TRACE(c.name);
    testsupport::ExpectSameRun(testsupport::RunWith(c.files, c.answer, "1"),
                               testsupport::RunWith(c.files, c.answer, "4"));
  }
}

#ifndef _WIN32
// A folder opens for reading on POSIX systems and fails at its first read,
// where a track file or a road file should be.
TEST(BadInputTest, FolderWhereAFileShouldBeFailsItsFirstRead) {
  struct Case {
    const char* folder;
    int unit;
  };
  for (const Case& c :
       {Case{"Road.trk", 30}, Case{"f/bad/road/road.atr", 20}}) {
    SCOPED_TRACE(c.folder);
    ScratchFolder dir;
    for (const auto& [name, bytes] : WithGoodFirst(
             {{"f/bad/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 0\r\n"}})) {
      WriteFile(dir.path() / name, bytes);
    }
    if (c.unit == 30) {
      WriteFile(dir.path() / "f/bad/road/road.atr",
                Header(1, 1, 9) + "x,1,1,Road\r\n");
    }
    fs::create_directory(dir.path() / c.folder);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 39);
    EXPECT_EQ(r.err, "road2trk: severe (39): error during read, unit " +
                         std::to_string(c.unit) + ", file " +
                         (dir.path() / c.folder).string() +
                         "\r\nroad2trk: " + std::strerror(EISDIR) + "\r\n");
    EXPECT_EQ(ReadFile(dir.path() / "Good.trk"), GoodTrack);
  }
}

#endif

#ifdef _WIN32
// Names that would leave the working folder, names the system refuses, and
// device names: none is a track file. The diagnostic names the working
// folder joined with the composed name.
TEST(BadInputTest, RoadNamesThatAreNoPlainFileName) {
  struct NameCase {
    const char* road;
    const char* file;
  };
  const NameCase cases[] = {
      {"c:d", "c:d.trk"},       {"a\\b", "a\\b.trk"},
      {"a*b", "a*b.trk"},       {"a?b", "a?b.trk"},
      {"NUL", "NUL.trk"},       {"con", "con.trk"},
      {"CON.x", "CON.x.trk"},   {"COM1", "COM1.trk"},
      {"CONIN$", "CONIN$.trk"}, {"LPT9 road", "LPT9.trk"},
      {"AB\xFF", "AB\xFF.trk"},  // no code page 932 text
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.road);
    ScratchFolder dir;
    for (const auto& [file, bytes] : WithGoodFirst(
             {{"f/bad/road/road.atr",
               Header(1, 1, 9) + "x,1,1," + c.road + "\r\n"},
              {"f/bad/road/roadntwk.arc", Header(1, 1, 9) + "L R 1 0\r\n"}})) {
      WriteFile(dir.path() / file, bytes);
    }
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 43);
    EXPECT_EQ(r.err,
              "road2trk: severe (43): file name specification error, unit 30, "
              "file " +
                  dir.path().string() + "\\" + c.file +
                  "\r\nroad2trk: the road name is on line 2 of " +
                  dir.path().string() + "\\f\\bad\\road\\road.atr\r\n");
    EXPECT_EQ(ReadFile(dir.path() / "Good.trk"), GoodTrack);
  }
}

// A device name is refused, not written to: the arcs before it stay whole
// in their file and the run says why it ended.
TEST(BadInputTest, DeviceNameAfterARoadEndsTheRunWithItsFileWhole) {
  ScratchFolder dir;
  WriteFile(dir.path() / "dir1.txt", "f\r\n");
  WriteFile(dir.path() / "f/dir2.txt", "s\r\n");
  WriteFile(dir.path() / "f/s/road/road.atr",
            Header(2, 1, 9) + "x,1,1,ROUTE 2\r\nx,2,1,NUL 1\r\n");
  WriteFile(dir.path() / "f/s/road/roadntwk.arc",
            Header(3, 1, 9) + "L R 1 1\r\n0 0\r\nL R 2 1\r\n0 0\r\n" +
                "L R 1 1\r\n0 0\r\n");
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
  EXPECT_EQ(r.status, 43);
  EXPECT_EQ(r.err,
            "road2trk: severe (43): file name specification error, unit 30, "
            "file " +
                dir.path().string() +
                "\\NUL.trk\r\nroad2trk: the road name is on line 3 of " +
                dir.path().string() + "\\f\\s\\road\\road.atr\r\n");
  EXPECT_EQ(ReadFile(dir.path() / "ROUTE.trk"),
            std::string(FileHeader) + Segment("ROUTEfs_00000001") +
                "T  N36.0000000 E139.8333333\r\n");
}

// A working folder deep enough that the track file's full path passes
// MAX_PATH (260) characters.
TEST(LongPathTest, TrackFileBeyondMaxPath) {
  ScratchFolder top;
  fs::path dir = top.path();
  while (dir.string().size() < 200) dir /= std::string(40, 'd');
  const std::string road(60, 'R');
  WriteFile(dir / "dir1.txt", "f\r\n");
  WriteFile(dir / "f/dir2.txt", "s\r\n");
  WriteFile(dir / "f/s/road/road.atr",
            Header(1, 1, 9) + "x,1,1," + road + "\r\n");
  WriteFile(dir / "f/s/road/roadntwk.arc",
            Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n");
  ASSERT_GE((dir / (road + ".trk")).string().size(), 260u);
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), "0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / (road + ".trk")),
            std::string(FileHeader) + Segment(road + "fs_00000001") +
                "T  N36.0000000 E139.8333333\r\n");
}
#endif

TEST(BadInputTest, TooWideValuesAreReportedAndTheRunGoesOn) {
  ScratchFolder dir;
  // A road number of nine digits, and a point far north of the zone.
  WriteFile(dir.path() / "dir1.txt", "f\r\n");
  WriteFile(dir.path() / "f/dir2.txt", "s\r\n");
  WriteFile(dir.path() / "f/s/road/road.atr",
            Header(1, 1, 9) + "x,123456789,1,Big\r\n");
  WriteFile(dir.path() / "f/s/road/roadntwk.arc",
            Header(1, 1, 9) + "L R 123456789 2\r\n0 0\r\n1e9 0\r\n");
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
  EXPECT_EQ(r.status, 0);
  std::string file = (dir.path() / "Big.trk").string();
  EXPECT_EQ(r.err,
            "road2trk: error (63): output conversion error, unit -5, file "
            "Internal Formatted Write\r\n"
            "road2trk: error (63): output conversion error, unit 30, file " +
                file + "\r\n");
  EXPECT_EQ(ReadFile(file), std::string(FileHeader) +
                                Segment("Bigfs_********") +
                                "T  N36.0000000 E139.8333333\r\n"
                                "T  N********** E139.8333333\r\n");
}

// Vertices are read ahead of their conversion: an unreadable record still
// ends the run only after the vertices before it, so that a value too wide
// among them is reported first, at every thread count.
TEST(BadInputTest, TooWideValueBeforeAnUnreadableRecordIsReportedFirst) {
  const testsupport::TreeFiles files = {
      {"dir1.txt", "f\r\n"},
      {"f/dir2.txt", "s\r\n"},
      {"f/s/road/road.atr", Header(1, 1, 9) + "x,1,1,Big\r\n"},
      {"f/s/road/roadntwk.arc",
       Header(1, 1, 9) + "L R 1 4\r\n0 0\r\n1e9 0\r\n0 x1\r\n0 0\r\n"}};
  auto in = [](const char* name) {
    return (fs::path("<dir>") / name).lexically_normal().string();
  };
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const testsupport::RunSnapshot r =
        testsupport::RunWith(files, "0\n", threads);
    EXPECT_EQ(r.status, 59);
    EXPECT_EQ(r.err,
              "road2trk: error (63): output conversion error, unit 30, file " +
                  in("Big.trk") +
                  "\r\nroad2trk: severe (59): free-form I/O syntax error, "
                  "unit 20, file " +
                  in("f/s/road/roadntwk.arc") +
                  "\r\nroad2trk: the failing record is line 5\r\n");
  }
}

#ifndef _WIN32
// File size limits and signals are POSIX; the Windows build's interrupts are
// tested by a script that signals the Wine process.
// A refused write never leaves a track file worse than before it: a file
// this run created and nothing of its arcs reached is removed, an existing
// one is cut back to its length before the write. The arcs are gathered, so
// the write refused is the one at the run's end; the other files' gathered
// arcs are dropped then (Good.trk, created by the run, goes with them).
TEST(WriteFailureTest, FileSizeLimitLeavesEveryTrackFileWhole) {
  struct Case {
    const char* road;     // of the arc that passes the limit
    const char* earlier;  // that road's file from an earlier run, if any
    bool kept;            // the file is still there after the run
  };
  const std::string older = std::string(FileHeader) + Segment("Old") +
                            "T  N36.0000000 E139.8333333\r\n";
  // The second line is the write's own error, not that of the repair after
  // it, nor the last record of the scan that went before.
  for (const Case& c :
       {Case{"Big", nullptr, false}, Case{"Good", nullptr, false},
        Case{"Old", older.c_str(), true}}) {
    SCOPED_TRACE(c.road);
    ScratchFolder dir;
    std::string bigArc = Header(1, 1, 9) + "L R 1 400\r\n";
    for (int i = 0; i < 400; ++i) bigArc += std::to_string(i) + " 0\r\n";
    for (const auto& [name, bytes] :
         WithGoodFirst({{"f/bad/road/road.atr",
                         Header(1, 1, 9) + "x,1,1," + c.road + "\r\n"},
                        {"f/bad/road/roadntwk.arc", bigArc}})) {
      WriteFile(dir.path() / name, bytes);
    }
    const std::string file = std::string(c.road) + ".trk";
    if (c.earlier != nullptr) WriteFile(dir.path() / file, c.earlier);
    constexpr rlim_t Limit = 4096;
    RunOptions limited;
    limited.inChild = [] {
      rlimit lim{Limit, Limit};
      setrlimit(RLIMIT_FSIZE, &lim);
    };
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", limited);
    EXPECT_EQ(r.status, 38);
    EXPECT_EQ(r.err,
              "road2trk: severe (38): error during write, unit 30, file " +
                  (dir.path() / file).string() +
                  "\r\nroad2trk: " + std::strerror(EFBIG) + "\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Good.trk"));
    EXPECT_EQ(fs::exists(dir.path() / file), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadFile(dir.path() / file), c.earlier);
    }
  }
}

// A disk that fills up part-way through a segment, tried on a small tmpfs
// where the test may mount one.
TEST(WriteFailureTest, FullDiskLeavesEveryTrackFileWhole) {
  ScratchFolder scratch;
  const fs::path disk = scratch.path() / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=200k") != 0) {
    GTEST_SKIP() << "cannot mount a 200 KiB tmpfs here: "
                 << std::strerror(errno);
  }
  // Ten roads; an earlier run's file for road 0. The arcs' lines need about
  // 350 KB, the inputs 40 KB.
  const std::string earlier = std::string(FileHeader) + Segment("R0old");
  WriteFile(disk / "R0.trk", earlier);
  WriteFile(disk / "dir1.txt", "f\r\n");
  WriteFile(disk / "f/dir2.txt", "s\r\n");
  std::string atr = Header(10, 1, 9);
  for (int n = 0; n < 10; ++n) {
    atr += "x," + std::to_string(n) + ",1,R" + std::to_string(n) + "\r\n";
  }
  WriteFile(disk / "f/s/road/road.atr", atr);
  std::string arc = Header(200, 1, 9);
  for (int a = 0; a < 200; ++a) {
    arc += "L R " + std::to_string(a % 10) + " 60\r\n";
    for (int v = 0; v < 60; ++v) arc += "0 0\r\n";
  }
  WriteFile(disk / "f/s/road/roadntwk.arc", arc);
  RunResult r = RunConverter(ROAD2TRK_BINARY, disk.string(), "0\n");
  std::map<std::string, std::string> files = TrackFiles(disk);
  umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 38);
  EXPECT_TRUE(r.err.starts_with(
      "road2trk: severe (38): error during write, unit 30, file "))
      << r.err;
  // A full disk and a file size limit say which they are.
  EXPECT_TRUE(r.err.ends_with(
      ".trk\r\nroad2trk: " + std::string(std::strerror(ENOSPC)) + "\r\n"))
      << r.err;
  EXPECT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(testsupport::HoldsWholeSegments(
        bytes, name == "R0.trk" ? earlier : std::string(FileHeader)));
  }
}

TEST(WriteFailureTest, ClosedStandardOutputIsAWriteError) {
  ScratchFolder dir;
  RunOptions closed;
  closed.inChild = [] {
    // Standard output is a pipe whose reader has gone.
    int p[2];
    if (pipe(p) != 0) _exit(127);
    close(p[0]);
    dup2(p[1], 1);
    close(p[1]);
  };
  RunResult r =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", closed);
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err,
            "road2trk: severe (38): error during write, unit -1, file "
            "CONOUT$\r\nroad2trk: " +
                std::string(std::strerror(EPIPE)) + "\r\n");
}

// A tree large enough for an interrupt to land anywhere in it: every arc
// goes to one of a few roads, unnamed roads included (answer 1).
constexpr int SubFolders = 24;
constexpr int ArcsPerFile = 300;
constexpr int VerticesPerArc = 40;

std::string SubFolderName(int s) {
  std::string name = std::to_string(s);
  name.insert(0, 1, 's');  // not "s" + ...: a false -Wrestrict of GCC 12
  return name;
}

fs::path ArcFilePath(const fs::path& dir, int s) {
  return dir / "f" / SubFolderName(s) / "road/roadntwk.arc";
}

// The arc file of sub-folder s: its header line, then each arc's line and
// its vertex lines.
std::string LargeArcFile(int s) {
  std::string arc = Header(ArcsPerFile, s % 2, 1 + s % 19);
  for (int a = 0; a < ArcsPerFile; ++a) {
    arc += "L R " + std::to_string(a % 5) + " " +
           std::to_string(VerticesPerArc) + "\r\n";
    for (int v = 0; v < VerticesPerArc; ++v) {
      arc +=
          std::to_string(a * 10 + v) + ".5 " + std::to_string(v * 7) + "\r\n";
    }
  }
  return arc;
}

// The first `lines` lines of `text`.
std::string FirstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Sub-folders s0 to s<last>.
void MakeLargeTree(const fs::path& dir, int last = SubFolders - 1) {
  std::string dir2;
  for (int s = 0; s <= last; ++s) {
    dir2 += SubFolderName(s) + "\r\n";
    std::string atr = Header(4, s % 2, 1 + s % 19);
    for (int n = 0; n < 4; ++n) {
      atr += "x," + std::to_string(n) + ",1,Road" + std::to_string(n) + "\r\n";
    }
    WriteFile(dir / "f" / SubFolderName(s) / "road/road.atr", atr);
    WriteFile(ArcFilePath(dir, s), LargeArcFile(s));
  }
  WriteFile(dir / "f/dir2.txt", dir2);
  WriteFile(dir / "dir1.txt", "f\r\n");
}

struct Event {
  int signal;
  int status;
  const char* name;
};
const Event Events[] = {{SIGINT, 200, "control-C"},
                        {SIGQUIT, 1, "control-BREAK"},
                        {SIGTERM, 2, "window-CLOSE"},
                        {SIGHUP, 2, "window-CLOSE"}};

std::string InterruptLine(const Event& e) {
  return std::string("road2trk: error (200): program aborting due to ") +
         e.name + " event\r\n";
}

// At one thread and at four: with workers converting ahead, an interrupt
// still ends the run between two arcs it writes.
class InterruptTest : public ::testing::TestWithParam<const char*> {
 protected:
  RunResult Run(const fs::path& dir, std::string_view answer,
                RunOptions options = {}) {
    options.threads = GetParam();
    return RunConverter(ROAD2TRK_BINARY, dir.string(), answer, options);
  }
};

// The moment of each interrupt is fixed: the run reads one sub-folder's arc
// file from a FIFO that the test feeds part-way, and is signalled once it has
// taken every byte fed and waits for more. Every run is interrupted, whatever
// the machine's load.
TEST_P(InterruptTest, EveryTrackFileIsAWholePrefixOfAnUninterruptedRun) {
  ScratchFolder work;
  fs::path tree = work.path() / "tree";
  MakeLargeTree(tree);
  // After one run, and after a second run over the files of the first.
  fs::path once = work.path() / "once";
  fs::copy(tree, once, fs::copy_options::recursive);
  RunResult r = Run(once, "1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> afterOne = TrackFiles(once);
  ASSERT_EQ(afterOne.size(), 5u);
  r = Run(once, "1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> afterTwo = TrackFiles(once);

  for (int run = 0; run < 24; ++run) {
    const Event& e = Events[static_cast<std::size_t>(run) % 4];
    bool append = run % 3 == 1;    // over the files of a finished run
    bool atPrompt = run % 6 == 5;  // before any answer is typed
    // Where the fed part of the arc file ends: after `arcs` whole arcs, and
    // in every other run inside the next arc's vertex lines.
    int sub = (run * 5 + 3) % SubFolders;
    int arcs = (run * 37 + 11) % ArcsPerFile;
    int vertices = run % 2 == 0 ? 1 + run % (VerticesPerArc - 1) : 0;
    SCOPED_TRACE("run " + std::to_string(run) + " " + e.name +
                 (append ? " appending" : "") +
                 (atPrompt ? " at the prompt"
                           : " in " + SubFolderName(sub) + " after " +
                                 std::to_string(arcs) + " arcs and " +
                                 std::to_string(vertices) + " vertices"));
    auto prepare = [&](const fs::path& dir) {
      fs::copy(append ? once : tree, dir, fs::copy_options::recursive);
      // Start from the files of one run, not two, without the runs' log.
      fs::remove(dir / testsupport::RunLogFileName);
      if (append) {
        for (const auto& [name, bytes] : afterOne) WriteFile(dir / name, bytes);
      }
    };
    const std::string arcFile = LargeArcFile(sub);
    std::map<std::string, std::string> before =
        append ? afterOne : std::map<std::string, std::string>{};
    if (!atPrompt) {
      // What an uninterrupted run writes that ends with the whole arcs fed.
      fs::path cut = work.path() / "cut";
      prepare(cut);
      MakeLargeTree(cut, sub);
      WriteFile(ArcFilePath(cut, sub),
                FirstLines(arcFile, 1 + arcs * (1 + VerticesPerArc)));
      ASSERT_EQ(RunConverter(ROAD2TRK_BINARY, cut.string(), "1\n").status, 0);
      before = TrackFiles(cut);
      fs::remove_all(cut);
    }

    fs::path dir = work.path() / ("run" + std::to_string(run));
    prepare(dir);
    int fifo = -1;
    if (!atPrompt) {
      fs::path arcPath = ArcFilePath(dir, sub);
      fs::remove(arcPath);
      ASSERT_EQ(mkfifo(arcPath.c_str(), 0600), 0);
      // Held open for writing: the run never sees the FIFO's end.
      fifo = open(arcPath.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_NE(fifo, -1);
    }
    std::string fed = FirstLines(
        arcFile, 1 + arcs * (1 + VerticesPerArc) + (vertices > 0) + vertices);
    bool waited = false;
    RunOptions options;
    options.keepInputOpen = atPrompt;
    options.whenStarted = [&](int pid) {
      if (fifo != -1) {
        for (std::size_t done = 0; done < fed.size();) {
          ssize_t n = write(fifo, fed.data() + done, fed.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
      }
      waited = testsupport::WaitUntilAsleep(pid, fifo);
      kill(pid, e.signal);
    };
    r = Run(dir, atPrompt ? "" : "1\n", options);
    if (fifo != -1) close(fifo);
    EXPECT_TRUE(waited);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.err, InterruptLine(e));
    std::map<std::string, std::string> files = TrackFiles(dir);
    const std::map<std::string, std::string>& full =
        append ? afterTwo : afterOne;
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(full.count(name));
      EXPECT_TRUE(full.at(name).starts_with(bytes));
      EXPECT_TRUE(bytes.ends_with("\r\n"));
    }
    // Waiting between two arcs or inside one: every arc before is in its
    // file, and nothing of the arc in progress or a later one.
    EXPECT_EQ(files, before);
    fs::remove_all(dir);
  }
}

// A signal that arrives while the answer is awaited wins over the end of the
// input that follows it at once: the run ended with 24 (end of file on the
// console) instead of the interrupt when both came before it woke.
TEST_P(InterruptTest, InterruptAtThePromptWinsOverTheEndOfInputAfterIt) {
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ScratchFolder dir;
    bool waited = false;
    RunOptions options;
    options.keepInputOpen = true;
    options.closeInputWhenStarted = true;
    options.whenStarted = [&](int pid) {
      waited = testsupport::WaitUntilAsleep(pid);
      kill(pid, SIGTERM);
    };
    RunResult r = Run(dir.path(), "", options);
    EXPECT_TRUE(waited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, InterruptLine(Events[2]));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, InterruptTest, ::testing::Values("1", "4"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) + "Threads";
                         });
#endif

}  // namespace
}  // namespace e2e
