// Whole runs over Japanese names: folders stored under their UTF-8 names or
// their Shift-JIS bytes, track files named in Unicode, and the console in the
// locale's character set.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

#include <filesystem>
#include <string>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

// Names in code page 932, as the list files and name records hold them.
const std::string Tokyo = "\x93\x8C\x8B\x9E";  // 東京
const std::string Omote = "\x95\x5C";          // 表: its second byte is 0x5C
const std::string Michi = "\x93\xB9";          // 道

const char Z9Origin[] = "T  N36.0000000 E139.8333333\r\n";

fs::path Utf8(const char8_t* name) { return fs::path(std::u8string(name)); }

// One folder of one sub-folder, listed under the code page 932 names
// `folder` and `sub`, stored at `folderPath`/`subPath`; one arc of road 1,
// named `road`.
void PutTree(const fs::path& dir, const std::string& folder,
             const std::string& sub, const fs::path& folderPath,
             const fs::path& subPath, const std::string& road = "R") {
  WriteFile(dir / "dir1.txt", folder + "\r\n");
  WriteFile(dir / folderPath / "dir2.txt", sub + "\r\n");
  fs::path roadDir = dir / folderPath / subPath / "road";
  WriteFile(roadDir / "road.atr", Header(1, 1, 9) + "x,1,1," + road + "\r\n");
  WriteFile(roadDir / "roadntwk.arc", Header(1, 1, 9) + "L R 1 1\r\n0 0\r\n");
}

#ifndef _WIN32
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find("\r\n") + 2);
}

// The same names as stored by a copy that kept their bytes.
const fs::path TokyoBytes{Tokyo};
const fs::path OmoteBytes{Omote};

TEST(JapaneseFolderTest, FoldersStoredInUtf8OrAsTheirBytes) {
  struct Case {
    const char* what;
    fs::path folder;
    fs::path sub;
  };
  const Case cases[] = {
      {"utf-8", Utf8(u8"東京"), Utf8(u8"表")},
      {"bytes", TokyoBytes, OmoteBytes},
      {"utf-8 folder, sub-folders as bytes", Utf8(u8"東京"), OmoteBytes},
      {"folder as bytes, utf-8 sub-folders", TokyoBytes, Utf8(u8"表")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    PutTree(dir.path(), Tokyo, Omote, c.folder, c.sub);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.path() / "R.trk"),
              std::string(FileHeader) +
                  Segment("R" + Tokyo + Omote + "_00000001") + Z9Origin);
  }
}

TEST(JapaneseFolderTest, TheUtf8NameWinsOverTheBytes) {
  ScratchFolder dir;
  PutTree(dir.path(), Tokyo, Omote, TokyoBytes, OmoteBytes, "BYTES");
  PutTree(dir.path(), Tokyo, Omote, Utf8(u8"東京"), Utf8(u8"表"), "UTF8");
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "UTF8.trk"));
  EXPECT_FALSE(fs::exists(dir.path() / "BYTES.trk"));
}

// A part found in neither form is named in UTF-8, and so is every part
// after it; the parts before it as they were found.
TEST(JapaneseFolderTest, AFolderFoundInNeitherFormIsNamedInUtf8) {
  struct Case {
    const char* what;
    fs::path folder;  // stored; empty: none
    fs::path missing;
  };
  const Case cases[] = {
      {"folder", fs::path(), Utf8(u8"東京/dir2.txt")},
      {"sub-folder", TokyoBytes, TokyoBytes / Utf8(u8"表/road/road.atr")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    WriteFile(dir.path() / "dir1.txt", Tokyo + "\r\n");
    if (!c.folder.empty()) {
      WriteFile(dir.path() / c.folder / "dir2.txt", Omote + "\r\n");
    }
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(FirstLine(r.err),
              "road2trk: severe (29): file not found, unit " +
                  std::string(c.folder.empty() ? "11" : "20") + ", file " +
                  (dir.path() / c.missing).string() + "\r\n");
  }
}

// Runs with standard output on a terminal, a pseudo-terminal in raw mode (line
// ends pass as they are); `out` is what the terminal was given.
RunResult RunOnTerminal(const fs::path& dir, std::string_view input,
                        RunOptions options) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return {};
  }
  // Held open here too, so that what the run wrote is still there to be
  // read once it has ended.
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  tcgetattr(terminal, &raw);
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  options.inChild = [terminal] { dup2(terminal, 1); };
  RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), input, options);
  // The terminal hands the bytes on in its own time: read until none come.
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, 500) == 1) {
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    r.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(terminal);
  close(master);
  return r;
}

// Under LC_ALL=C the console shows the bytes of the records to a pipe, which
// a script reads; under a UTF-8 locale, and on a terminal whose locale names
// no character set (none set up at all, as in many containers), their text,
// a byte that starts no character (an echo cut inside a character at its
// 40th byte) as '?'.
TEST(ConsoleTextTest, BytesInTheCLocaleUtf8InAUtf8LocaleOrOnATerminal) {
  ScratchFolder dir;
  const std::string folderLine = "f " + std::string(37, 'x') + Michi;
  PutTree(dir.path(), folderLine, "s " + Michi, "f", "s");
  const std::string subEcho = "  s ";
  const std::string blanks(36, ' ');
  const std::string bytes =
      ReadFile(std::string(ROAD2TRK_TEST_DATA) + "/dialogue.sjis") +
      folderLine.substr(0, 40) + "\r\n" + subEcho + Michi + blanks + "\r\n";
  const std::string text =
      "\r\n名前のない道路をUNKNOWNROAD.trkに出力しますか？\r\n"
      "　注意：出力する場合は相当な時間がかかります。\r\n \r\n"
      "　出力する(1) 出力しない(0)   (0-1) >> " +
      folderLine.substr(0, 39) + "?\r\n" + subEcho + "道" + blanks + "\r\n";
  struct Case {
    const char* locale;
    bool terminal;
    const std::string& out;
  };
  const Case cases[] = {{"C", false, bytes},      {"POSIX", false, bytes},
                        {"C.UTF-8", false, text}, {"C", true, text},
                        {"POSIX", true, text},    {"C.UTF-8", true, text}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.terminal ? " terminal" : " pipe"));
    RunOptions options;
    options.locale = c.locale;
    RunResult r = c.terminal
                      ? RunOnTerminal(dir.path(), "0\n", options)
                      : RunConverter(ROAD2TRK_BINARY, dir.path().string(),
                                     "0\n", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}
#endif

// Track files are named in Unicode on every build. A lead byte left alone
// by the cut of a long name is left out; any other byte sequence that is no
// text is refused before anything is written.
TEST(JapaneseTrackNameTest, TrackFilesNamedInUnicode) {
  // A name record is taken as 120 bytes: "x,1,1," leaves 114 to the name,
  // which cuts the 57th kanji of this one.
  std::string sixty;
  std::u8string fiftySix;
  for (int i = 0; i < 60; ++i) sixty += Michi;
  for (int i = 0; i < 56; ++i) fiftySix += u8"道";
  struct Case {
    const char* what;
    std::string road;
    fs::path file;
  };
  const Case cases[] = {
      {"trail byte 0x5C", Omote + "\x83\x5C", Utf8(u8"表ソ.trk")},
      {"half-width katakana", "\xB1\xB2", Utf8(u8"ｱｲ.trk")},
      {"a long name cut inside a character", "A" + sixty,
       fs::path(u8"A" + fiftySix + u8".trk")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    PutTree(dir.path(), "f", "s", "f", "s", c.road);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string title = (c.road.substr(0, 80) + "fs_00000001").substr(0, 80);
    EXPECT_EQ(ReadFile(dir.path() / c.file),
              std::string(FileHeader) + Segment(title) + Z9Origin);
  }
}

TEST(JapaneseTrackNameTest, NamesThatAreNoTextAreRefused) {
  for (const std::string& road : {std::string("\x81\x7F"), Michi + "\xA0"}) {
    ScratchFolder dir;
    PutTree(dir.path(), "f", "s", "f", "s", road);
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "0\n");
    EXPECT_EQ(r.status, 43);
    const std::string line =
        "road2trk: severe (43): file name specification error, unit 30, file ";
#ifdef _WIN32
    EXPECT_TRUE(r.err.starts_with(line)) << r.err;
#else
    EXPECT_EQ(r.err, line + dir.path().string() + "/" + road +
                         ".trk\r\nroad2trk: the road name is on line 2 of " +
                         dir.path().string() + "/f/s/road/road.atr\r\n");
#endif
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
  }
}

}  // namespace
}  // namespace e2e
