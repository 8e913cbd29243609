// The command line in whole runs: a run in FOLDER is the run started there,
// --help and --version answer without asking, and a command line that cannot
// be run is one line and status 3, with nothing asked, read or written.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

using testsupport::ReplaceAll;

// Two folders, a road named in code page 932 (道), an arc with a value too
// wide for its field (63), and a track file of an earlier run to append to.
TreeFiles SampleTree() {
  const std::string arc = Header(2, 1, 9) + "L R 1 2\r\n0 0\r\n1e9 0\r\n" +
                          "L R 2 1\r\n100 100\r\n";
  return {
      {"dir1.txt", "f\r\ng\r\n"},
      {"f/dir2.txt", "s\r\n"},
      {"f/s/road/road.atr",
       Header(2, 1, 9) + "x,1,1,\x93\xB9 one\r\nx,2,1,Two\r\n"},
      {"f/s/road/roadntwk.arc", arc},
      {"g/dir2.txt", "t\r\n"},
      {"g/t/road/road.atr", Header(1, 0, 3) + "x,2,1,Two\r\n"},
      {"g/t/road/roadntwk.arc", arc},
      {"Two.trk", std::string(FileHeader) + Segment("Twoold")},
  };
}

// The run of `files` started in another folder with the data's folder as
// FOLDER (`relative` to where it starts, or absolute), after `options`.
RunSnapshot RunInFolder(const TreeFiles& files, bool relative,
                        std::vector<std::string> options = {}) {
  ScratchFolder work;
  const fs::path data = work.path() / "data";
  const fs::path start = work.path() / "start";
  for (const auto& [name, bytes] : files) WriteFile(data / name, bytes);
  fs::create_directories(start);
  RunOptions run;
  run.arguments = std::move(options);
  run.arguments.push_back(relative ? "../data" : data.string());
  RunResult r = RunConverter(ROAD2TRK_BINARY, start.string(), "0\n", run);
  RunSnapshot s;
  s.status = r.status;
  s.out = r.out;
  s.err = ReplaceAll(r.err, data.string(), "<dir>");
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    if (testsupport::IsRunLog(e.path())) continue;
    std::string name = fs::relative(e.path(), data).generic_string();
    s.files[name] = e.is_directory() ? "<folder>" : ReadFile(e.path());
  }
  // Nothing is written where the program was started.
  EXPECT_TRUE(fs::is_empty(start));
  return s;
}

TEST(CommandLineTest, RunInFolderIsTheRunStartedThere) {
  TreeFiles failing = SampleTree();
  failing.pop_back();
  failing[6].first = "g/t/road/roadntwk.arx";  // 29 on the arc file
  for (const TreeFiles& files : {SampleTree(), failing}) {
    const RunSnapshot there = RunWith(files, "0\n", "");
    ASSERT_NE(there.err, "");  // a 63 or a 29, naming its file
    SCOPED_TRACE(there.err);
    ExpectSameRun(there, RunInFolder(files, true));
    ExpectSameRun(there, RunInFolder(files, false, {"--threads", "3"}));
    ExpectSameRun(there, RunInFolder(files, false, {"--threads=1"}));
  }
}

// A folder longer than MAX_PATH characters, walked and removed by the
// system in the extended-length form: the library's folder walk on Windows
// stops at MAX_PATH (and then walks the working folder instead).
class LongFolder {
 public:
  explicit LongFolder(const fs::path& inside) : inside_(inside), path_(inside) {
    while (path_.string().size() < 300) path_ /= std::string(60, 'd');
  }
  ~LongFolder() {
#ifdef _WIN32
    // Deepest first: a folder goes once empty.
    const auto entries = Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const auto& [name, system] = *it;
      if (!DeleteFileW(system.c_str())) RemoveDirectoryW(system.c_str());
    }
    for (fs::path p = path_; p != inside_; p = p.parent_path()) {
      RemoveDirectoryW((L"\\\\?\\" + p.wstring()).c_str());
    }
#endif
  }
  const fs::path& path() const { return path_; }

  // Every file and folder in it as FilesIn gives them.
  std::map<std::string, std::string> Files() const {
#ifdef _WIN32
    std::map<std::string, std::string> files;
    for (const auto& [name, system] : Entries()) {
      if (testsupport::IsRunLog(system)) continue;
      files[name] = fs::is_directory(system) ? "<folder>" : ReadFile(system);
    }
    return files;
#else
    return testsupport::FilesIn(path_);
#endif
  }

 private:
#ifdef _WIN32
  // Each entry's name (relative, with '/') and its extended-length path,
  // a folder before what it holds.
  std::vector<std::pair<std::string, fs::path>> Entries() const {
    std::vector<std::pair<std::string, fs::path>> entries;
    const std::wstring root = L"\\\\?\\" + path_.wstring();
    std::vector<std::wstring> pending = {L""};
    while (!pending.empty()) {
      const std::wstring sub = pending.back();
      pending.pop_back();
      WIN32_FIND_DATAW found;
      HANDLE h = FindFirstFileW((root + sub + L"\\*").c_str(), &found);
      if (h == INVALID_HANDLE_VALUE) continue;
      do {
        const std::wstring name = sub + L"\\" + found.cFileName;
        if (name.ends_with(L"\\.") || name.ends_with(L"\\..")) continue;
        entries.emplace_back(fs::path(name).generic_string().substr(1),
                             root + name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          pending.push_back(name);
        }
      } while (FindNextFileW(h, &found));
      FindClose(h);
    }
    return entries;
  }
#endif
  fs::path inside_;
  fs::path path_;
};

// A FOLDER of 300 characters, more than Windows lets a working folder be:
// read without entering it, the run is the run started in a folder of the
// same files, to the byte but for the folder's name in a diagnostic, also
// for a run that fails naming its file. (No run can be started in the long
// folder itself: Wine cuts a new process's working folder at MAX_PATH.)
TEST(CommandLineTest, LongFolderIsTheRunStartedInItsFiles) {
  TreeFiles failing = SampleTree();
  failing[6].first = "g/t/road/roadntwk.arx";  // 29 on the arc file
  for (const TreeFiles& files : {SampleTree(), failing}) {
    const RunSnapshot there = RunWith(files, "0\n", "");
    ASSERT_NE(there.err, "");  // a 63 or a 29, naming its file
    SCOPED_TRACE(there.err);
    ScratchFolder work;
    const LongFolder deep(work.path());
    const fs::path& data = deep.path();
    const fs::path start = work.path() / "start";
    fs::create_directories(start);
    for (const auto& [name, bytes] : files) WriteFile(data / name, bytes);
    RunOptions options;
    options.arguments = {data.string()};
    RunResult r = RunConverter(ROAD2TRK_BINARY, start.string(), "0\n", options);
    ExpectSameRun(there,
                  {r.status, r.out, ReplaceAll(r.err, data.string(), "<dir>"),
                   deep.Files()});
    EXPECT_TRUE(fs::is_empty(start));
  }
}

// Every argument is read before anything is asked; --help acts where it
// stands.
TEST(CommandLineTest, HelpAndVersionAnswerWithoutAsking) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
  };
  const Case cases[] = {{{"--help"}, true},
                        {{"--threads", "2", "--help", "--bogus"}, true},
                        {{"nowhere", "--help"}, true},
                        {{"-h"}, true},
                        {{"--version"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ScratchFolder dir;
    for (const auto& [name, bytes] : SampleTree()) {
      WriteFile(dir.path() / name, bytes);
    }
    RunOptions options;
    options.arguments = c.arguments;
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (c.help) {
      EXPECT_TRUE(r.out.starts_with(
          "Usage: road2trk [--threads N]\r\n"
          "                [--datum-shift helmert|none | --datum-grid FILE]\r\n"
          "                [--unnamed write|skip] [--resume] [--output DIR] "
          "[FOLDER]\r\n"))
          << r.out;
      EXPECT_NE(r.out.find("  --version"), std::string::npos);
      EXPECT_NE(r.out.find("\r\n  --resume "), std::string::npos);
      // No option's line wider than a terminal of 80 columns (the lines
      // that name commands to type stand whole).
      for (std::size_t at = 0, end;
           (end = r.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        if (r.out.compare(at, 2, "  ") == 0) {
          EXPECT_LE(end - at, 80u) << r.out.substr(at, end - at);
        }
      }
      EXPECT_NE(r.out.find("Exit status: 0 done, 3 a bad command line"),
                std::string::npos);
      // It ends with where to read on.
      EXPECT_TRUE(r.out.ends_with(
          "\r\nThe manual: docs/road2trk.md (in the source and in the "
          "release package)\r\n"
          "To see the tracks on a map: trkexport --to html -o roads.html DIR "
          "(see trkexport --help)\r\n"))
          << r.out;
      // Every line ends in CR LF.
      EXPECT_EQ(ReplaceAll(r.out, "\r\n", "").find_first_of("\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(r.out, "road2trk " ROAD2TRK_VERSION "\r\n");
    }
    EXPECT_EQ(ReadFile(dir.path() / "Two.trk"),
              std::string(FileHeader) + Segment("Twoold"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 4);
  }
}

// --unnamed answers the question beforehand: the run of `--unnamed write`
// is that of the answer 1, `skip` that of 0, without the question on the
// console and with standard input closed.
TEST(CommandLineTest, UnnamedAnswersTheQuestion) {
  const std::string dialogue =
      ReadFile(std::string(ROAD2TRK_TEST_DATA) + "/dialogue.sjis");
  TreeFiles tree = SampleTree();
  // Road 9 has no name: it goes to UNKNOWNROAD.trk only with the answer 1.
  tree[3].second = Header(3, 1, 9) + "L R 1 2\r\n0 0\r\n1e9 0\r\n" +
                   "L R 2 1\r\n100 100\r\nL R 9 1\r\n5 5\r\n";
  for (const auto& [value, answer] :
       {std::pair{"write", "1\n"}, std::pair{"skip", "0\n"}}) {
    SCOPED_TRACE(value);
    const RunSnapshot asked = RunWith(tree, answer, "");
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.files.count("UNKNOWNROAD.trk"), value[0] == 'w' ? 1u : 0u);
    ScratchFolder dir;
    for (const auto& [name, bytes] : tree) WriteFile(dir.path() / name, bytes);
    RunOptions options;
    options.arguments = {"--unnamed", value};
#ifndef _WIN32
    options.inChild = [] { close(0); };
#endif
    RunResult given =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", options);
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(dialogue + given.out, asked.out);
    EXPECT_EQ(ReplaceAll(given.err, dir.path().string(), "<dir>"), asked.err);
    EXPECT_EQ(testsupport::FilesIn(dir.path()), asked.files);
  }
}

// --output DIR: the lists and road files are read from the data folder, the
// track files go into DIR, relative to where the program was started or
// absolute. Files, console and diagnostics (naming track files in DIR) are
// those of the run started in the data folder, also for a run that fails.
TEST(CommandLineTest, OutputFolderTakesTheTrackFiles) {
  TreeFiles failing = SampleTree();
  failing[6].first = "g/t/road/roadntwk.arx";  // 29 on the arc file
  // Road names that name no file (43), refused by the program's own check
  // and as no code page 932 text: the composed name is shown in DIR.
  TreeFiles slash = SampleTree();
  slash[5].second = Header(1, 0, 3) + "x,2,1,a/b\r\n";
  TreeFiles noText = SampleTree();
  noText[5].second = Header(1, 0, 3) + "x,2,1,\x80\x41\r\n";
  for (const TreeFiles& files : {SampleTree(), failing, slash, noText}) {
    const RunSnapshot there = RunWith(files, "0\n", "");
    SCOPED_TRACE(there.err);
    for (bool relative : {true, false}) {
      ScratchFolder work;
      const fs::path data = work.path() / "data";
      const fs::path out = work.path() / "out";
      const fs::path start = work.path() / "start";
      fs::create_directories(out);
      fs::create_directories(start);
      for (const auto& [name, bytes] : files) {
        // The earlier run's track file is where the tracks go.
        WriteFile((name.ends_with(".trk") ? out : data) / name, bytes);
      }
      RunOptions options;
      options.arguments = {"--output", relative ? "../out" : out.string(),
                           relative ? "../data" : data.string()};
      RunResult r =
          RunConverter(ROAD2TRK_BINARY, start.string(), "0\n", options);
      EXPECT_EQ(r.status, there.status);
      EXPECT_EQ(r.out, there.out);
      EXPECT_EQ(ReplaceAll(ReplaceAll(r.err, out.string(), "<dir>"),
                           data.string(), "<dir>"),
                there.err);
      // The track files in DIR, the rest in the data folder as it was.
      std::map<std::string, std::string> tracks;
      std::map<std::string, std::string> rest;
      for (const auto& [name, bytes] : there.files) {
        (name.ends_with(".trk") ? tracks : rest)[name] = bytes;
      }
      EXPECT_GT(tracks.size(), 1u);
      EXPECT_EQ(testsupport::FilesIn(out), tracks);
      EXPECT_EQ(testsupport::FilesIn(data), rest);
      EXPECT_TRUE(fs::is_empty(start));
    }
  }
}

TEST(CommandLineTest, UsageErrorIsOneLineAndStatus3) {
  struct Case {
    std::vector<std::string> arguments;
    std::string what;
  };
  const Case cases[] = {
      {{"--thread", "2"}, "unknown option '--thread'"},
      {{"--threads"}, "option --threads needs a value (N)"},
      {{"--threads", "0"},
       "--threads takes a whole number from 1 to 64, not '0'"},
      {{"--threads=65"},
       "--threads takes a whole number from 1 to 64, not '65'"},
      {{"--threads=two"},
       "--threads takes a whole number from 1 to 64, not 'two'"},
      {{"--threads="}, "--threads takes a whole number from 1 to 64, not ''"},
      {{"--threads", "4x"},
       "--threads takes a whole number from 1 to 64, not '4x'"},
      {{"--help=yes"}, "option --help takes no value"},
      {{"f", "g"}, "more than one folder: 'f' and 'g'"},
      {{"nowhere"}, "folder 'nowhere' does not exist"},
      // A quoted folder whose last backslash kept the closing quote.
      {{"my out\""},
       "no folder 'my out\"' (a backslash before the closing quote keeps the "
       "quote: drop the last backslash)"},
      {{"--output", "my out\""},
       "--output: no folder 'my out\"' (a backslash before the closing quote "
       "keeps the quote: drop the last backslash)"},
      {{"dir1.txt"}, "'dir1.txt' is no folder"},
      {{"--threads", "2", "f/s/road/road.atr"},
       "'f/s/road/road.atr' is no folder"},
      {{"--unnamed", "yes"}, "--unnamed takes 'write' or 'skip', not 'yes'"},
      {{"--output", "nowhere", "f"},
       "--output: folder 'nowhere' does not exist"},
      {{"--output=dir1.txt"}, "--output: 'dir1.txt' is no folder"},
#ifndef _WIN32
      // A path the system refuses to look at gets its reason.
      {{"--output", std::string(300, 'd')},
       "--output: cannot look at folder '" + std::string(300, 'd') +
           "': File name too long"},
      {{std::string(300, 'd')},
       "cannot look at folder '" + std::string(300, 'd') +
           "': File name too long"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const TreeFiles tree = SampleTree();
    for (const auto& [name, bytes] : tree) WriteFile(dir.path() / name, bytes);
    RunOptions options;
    options.arguments = c.arguments;
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n", options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");  // nothing asked
    EXPECT_EQ(r.err, "road2trk: " + c.what + " (see road2trk --help)\r\n");
    for (const auto& [name, bytes] : tree) {
      EXPECT_EQ(ReadFile(dir.path() / name), bytes) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 4);
  }
}

}  // namespace
}  // namespace e2e
