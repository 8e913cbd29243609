// trkexport's command line, run in this process: errors, statuses, and the
// output file written whole or not at all.
#include "app/trkexport/command_line.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "export/export_errors.h"
#include "export/export_test_support.h"
#include "messages/fill.h"
#include "messages/language.h"
#include "messages/trkexport_text.h"
#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_testing.h"

namespace trkexport {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::TrackText;
using testsupport::WriteFile;

struct Outcome {
  int status;
  std::string err;
};

Outcome Export(std::vector<std::string> arguments) {
  testing::internal::CaptureStderr();
  int status = RunCommandLine(arguments);
  return {status, testing::internal::GetCapturedStderr()};
}

// The names in `folder`, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::string GoodTrack =
    TrackText({{"R_00000001", {"T  N35.0000000 E139.0000000"}}});

const char NoFormat[] =
    "trkexport: no output format: give --to, or -o with a name ending in "
    ".gpx, .geojson, .json, .svg, .html, .gpkg or .kml (see trkexport "
    "--help)\n";

TEST(RunExportTest, UsageErrorsAreOneLineAndStatusThree) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "trkexport: no output format: give --to (see trkexport --help)\n"},
      {{"x.trk"},
       "trkexport: no output format: give --to (see trkexport --help)\n"},
      {{"--to", "shp", "x.trk"},
       "trkexport: unknown format 'shp': gpx, geojson, svg, html, gpkg or "
       "kml (see trkexport --help)\n"},
      {{"--to"},
       "trkexport: option --to needs a format: gpx, geojson, svg, html, "
       "gpkg or kml (see trkexport --help)\n"},
      {{"--to", "gpx", "--bbox", "139.5,35.5,139.75", "a.trk"},
       "trkexport: --bbox needs WEST,SOUTH,EAST,NORTH in degrees, west to "
       "east and south to north, e.g. 139.6,35.5,139.9,35.8 (see trkexport "
       "--help)\n"},
      {{"--to", "gpx", "a.trk", "--road"},
       "trkexport: option --road needs a road name (see trkexport --help)\n"},
      {{"--to", "gpkg", "a.trk"},
       "trkexport: --to gpkg needs -o FILE: a database cannot be written to "
       "standard output (see trkexport --help)\n"},
      {{"--to", "gpx"},
       "trkexport: no track file or folder given (see trkexport --help)\n"},
      // Without --to, -o names the format by its extension; an extension
      // no format has names none. A name without one names a map folder,
      // which takes no folder trkexport did not make.
      {{"-o", "roads.txt", "a.trk"}, NoFormat},
      {{"-o", "gpx.d/roads.txt", "a.trk"}, NoFormat},
      {{"-o", ".", "a.trk"},
       "trkexport: -o .: a folder trkexport did not make; give a new name "
       "(see trkexport --help)\n"},
      {{"-o", "roads.gpkg"},
       "trkexport: no track file or folder given (see trkexport --help)\n"},
      {{"--to=gpx", "-x", "a.trk"},
       "trkexport: unknown option '-x' (see trkexport --help)\n"},
      {{"--to", "gpx", "a.trk", "-o"},
       "trkexport: option -o needs a file name (see trkexport --help)\n"},
      {{"--to", "gpx", "--per-segment", "a.trk"},
       "trkexport: --per-segment is for --to geojson (see trkexport "
       "--help)\n"},
      {{"--to", "svg", "--tiles", "https://t/{z}/{x}/{y}.png",
        "--tiles-attribution", "T", "a.trk"},
       "trkexport: --tiles and --tiles-attribution are for --to html (see "
       "trkexport --help)\n"},
      {{"--to", "html", "--tiles=https://t/{z}/{x}/{y}.png", "a.trk"},
       "trkexport: --tiles and --tiles-attribution go together (see "
       "trkexport --help)\n"},
      {{"--to", "html", "--tiles-attribution", "T", "a.trk"},
       "trkexport: --tiles and --tiles-attribution go together (see "
       "trkexport --help)\n"},
      {{"--to", "html", "--tiles", "tiles/{z}/{x}/{y}.png",
        "--tiles-attribution", "T", "a.trk"},
       "trkexport: --tiles needs an http(s) URL template with {z}, {x} and "
       "{y} (see trkexport --help)\n"},
      {{"--to", "html", "--tiles", "https://t/{z}/{x}.png",
        "--tiles-attribution", "T", "a.trk"},
       "trkexport: --tiles needs an http(s) URL template with {z}, {x} and "
       "{y} (see trkexport --help)\n"},
      {{"--to", "html", "--tiles", "https://t/{z}/{x}/{y}.png",
        "--tiles-attribution=", "a.trk"},
       "trkexport: empty --tiles-attribution (see trkexport --help)\n"},
      {{"--to", "html", "a.trk", "--tiles"},
       "trkexport: option --tiles needs a value (see trkexport --help)\n"},
      {{"--to", "gpx", "a.trk", "--output"},
       "trkexport: option --output needs a file name (see trkexport "
       "--help)\n"},
      // An option that takes no value, given one, is no option.
      {{"--to=gpx", "--drop-repeats=1", "a.trk"},
       "trkexport: unknown option '--drop-repeats=1' (see trkexport --help)\n"},
      // --help reads on: a fault after it is reported.
      {{"--help", "--bogus=1"},
       "trkexport: unknown option '--bogus=1' (see trkexport --help)\n"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    Outcome o = Export(arguments);
    EXPECT_EQ(o.status, ExitUsage);
    EXPECT_EQ(o.err, message);
  }
}

// With no --to, the format is that of -o's extension, in any letter case:
// the file holds what --to would have written.
TEST(RunExportTest, TheOutputsExtensionNamesTheFormat) {
  ScratchFolder folder;
  WriteFile(folder.path() / "A.trk", GoodTrack);
  const std::pair<const char*, const char*> cases[] = {
      {"gpx", "r.gpx"},  {"geojson", "r.geojson"}, {"geojson", "r.json"},
      {"svg", "r.SVG"},  {"html", "r.Html"},       {"kml", "r.kml"},
      {"gpkg", "r.gpkg"}};
  for (const auto& [format, name] : cases) {
    SCOPED_TRACE(name);
    const std::string byName = folder / name;
    const std::string byOption = folder / (std::string("option.") + format);
    ASSERT_EQ(Export({"-o", byName, folder / "A.trk"}).status, ExitSuccess);
    ASSERT_EQ(Export({"--to", format, "-o", byOption, folder / "A.trk"}).status,
              ExitSuccess);
    if (std::string(format) == "gpkg") {
      // A database, whose bytes hold the time it was written.
      EXPECT_EQ(ReadFile(byName).substr(0, 16),
                "SQLite format 3" + std::string(1, '\0'));
    } else {
      EXPECT_EQ(ReadFile(byName), ReadFile(byOption));
    }
  }
  // --to wins over the extension.
  const std::string named = folder / "named.gpx";
  ASSERT_EQ(Export({"--to", "kml", "-o", named, folder / "A.trk"}).status,
            ExitSuccess);
  EXPECT_EQ(ReadFile(named), ReadFile(folder / "option.kml"));
}

// Messages as a file gets them: UTF-8; on Windows the console's code page.
std::string Shown(const std::string& text) {
#ifdef _WIN32
  return platform::cp932::FromUtf8Lossy(text);
#else
  return text;
#endif
}

// The columns a line of UTF-8 takes on a terminal: a full-width character
// (anything past ASCII in the help, half-width katakana aside) takes two.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    // U+FF61 to U+FF9F, half-width katakana: EF BD A1 to EF BE 9F.
    const bool halfWidth = length == 3 && line.substr(i, 2) >= "\xEF\xBD\xA1" &&
                           line.substr(i, 3) <= "\xEF\xBE\x9F";
    columns += lead < 0x80 || halfWidth ? 1 : 2;
    i += length;
  }
  return columns;
}

TEST(RunExportTest, HelpPrintsTheUsage) {
  using messages::ExportText;
  using messages::Language;
  const std::vector<std::vector<std::string>> forms = {
      {"--help"},
      {"-h"},
      {"--to", "gpx", "a.trk", "-h"},
#ifdef _WIN32
      // Windows' own form of asking for help.
      {"/?"},
      {"a.trk", "/?"},
#endif
  };
  struct HelpCase {
    Language language;
    const char* usage;   // how it begins
    const char* manual;  // its last line
  };
  const HelpCase cases[] = {
      {Language::English, "Usage: trkexport [--to ",
       "The manual: docs/trkexport.md (in the source and in the release "
       "package)\n"},
      {Language::Japanese, "使い方: trkexport [--to ",
       "説明書: docs/trkexport.md（ソースとリリースパッケージにあります）\n"},
  };
  for (const HelpCase& c : cases) {
    messages::SetConsoleLanguage(c.language);
    const std::string help(messages::Text(ExportText::Help, c.language));
    SCOPED_TRACE(c.usage);
    for (const std::vector<std::string>& arguments : forms) {
      SCOPED_TRACE(arguments.back());
      testing::internal::CaptureStdout();
      int status = RunCommandLine(arguments);
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(out, Shown(help));
    }
    EXPECT_TRUE(help.starts_with(c.usage));
    EXPECT_TRUE(help.ends_with(std::string("\n") + c.manual));
    // Every option begins a line of its own, -o once for a file and once
    // for the map folder; each line fits a console's 80 columns.
    for (const char* option :
         {"PATH", "--to FORMAT", "-o, --output FILE", "-o, --output DIR",
          "--road NAME", "--bbox W,S,E,N", "--per-segment", "--drop-repeats",
          "--verbose", "--tiles URL-TEMPLATE", "--tiles-attribution TEXT",
          "-h, --help", "--version"}) {
      EXPECT_NE(help.find("\n  " + std::string(option) + " "),
                std::string::npos)
          << option;
    }
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos;
         start = end + 1, end = help.find('\n', start)) {
      const std::string_view line =
          std::string_view(help).substr(start, end - start);
      EXPECT_LE(Columns(line), 79u) << line;
    }
    EXPECT_EQ(start, help.size());
  }
  messages::SetConsoleLanguage(Language::English);
}

// The version is road2trk's: the one the project declares.
TEST(RunExportTest, VersionPrintsTheProjectsVersion) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--to", "gpx", "--version"}}) {
    testing::internal::CaptureStdout();
    Outcome o = Export(arguments);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(o.status, ExitSuccess);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(out, "trkexport " ROAD2TRK_VERSION "\n");
  }
}

struct BadInput {
  const char* what;
  std::string file;   // written into the input folder as ROUTE.trk
  std::string where;  // after the path in the message
};

TEST(RunExportTest, BadInputLeavesTheOutputAsItWas) {
  const BadInput cases[] = {
      {"malformed vertex", GoodTrack + "T  N35.000000 E139.0000000\r\n",
       ":10: malformed vertex line\n"},
      {"empty file", "", ": empty file, not a track file\n"},
      {"last line cut", GoodTrack + "T  N35.0000000 E139.00",
       ": the last line is cut short (the file ends without CR LF)\n"},
  };
  for (const char* format : {"gpx", "geojson", "svg"}) {
    for (const BadInput& c : cases) {
      SCOPED_TRACE(std::string(format) + " " + c.what);
      ScratchFolder folder;
      WriteFile(folder.path() / "in" / "A.trk", GoodTrack);
      WriteFile(folder.path() / "in" / "ROUTE.trk", c.file);
      WriteFile(folder.path() / "out" / "map", "earlier");
      Outcome o =
          Export({"--to", format, "-o", folder / "out/map", folder / "in"});
      EXPECT_EQ(o.status, ExitFailure);
      std::string path = (folder.path() / "in" / "ROUTE.trk").string();
      EXPECT_EQ(o.err, "trkexport: " + path + c.where);
      EXPECT_EQ(ReadFile(folder.path() / "out" / "map"), "earlier");
      EXPECT_EQ(Entries(folder.path() / "out"),
                std::vector<std::string>{"map"});
    }
  }
}

// trkexport's lines follow the console's language: each is its table's
// text in either language.
TEST(RunExportTest, MessagesInBothLanguages) {
  using messages::ExportText;
  using messages::Language;
  ScratchFolder folder;
  WriteFile(folder.path() / "empty" / "notes.txt", "x");
  struct MessageCase {
    std::vector<std::string> arguments;
    ExportText id;
    std::vector<std::string> values;
    std::string file;  // named before the message, if any
  };
  const MessageCase cases[] = {
      {{"--to", "shp", "x.trk"}, ExportText::UnknownFormat, {"shp"}, ""},
      {{"--to", "gpx"}, ExportText::NoInput, {}, ""},
      {{"--to"}, ExportText::OptionNeedsFormat, {"--to"}, ""},
      {{"--to", "gpx", "--bogus"}, ExportText::UnknownOption, {"--bogus"}, ""},
      {{"--to", "gpx", "-o", folder / "out.gpx", folder / "empty"},
       ExportText::NoTrackFiles,
       {},
       folder / "empty"},
  };
  for (Language language : {Language::English, Language::Japanese}) {
    messages::SetConsoleLanguage(language);
    for (const MessageCase& c : cases) {
      SCOPED_TRACE(c.arguments.back());
      std::string expected = "trkexport: ";
      if (!c.file.empty()) expected += c.file + ": ";
      expected += c.values.empty()
                      ? std::string(messages::Text(c.id, language))
                      : messages::Fill(messages::Text(c.id, language),
                                       {c.values.front()});
      if (c.file.empty()) {
        expected += messages::Text(ExportText::UsageEnd, language);
      }
      EXPECT_EQ(Export(c.arguments).err, Shown(expected + "\n"));
    }
  }
  messages::SetConsoleLanguage(Language::Japanese);
  EXPECT_EQ(Export({"--to", "gpx"}).err,
            Shown("trkexport: トラックファイルもフォルダーも指定されていません"
                  "（trkexport --help を参照）\n"));
  messages::SetConsoleLanguage(Language::English);
}

TEST(RunExportTest, MissingInputsAndFoldersWithoutTrackFiles) {
  ScratchFolder folder;
  WriteFile(folder.path() / "empty" / "notes.txt", "x");
  std::filesystem::create_directories(folder.path() / "empty" / "sub.trk");
  Outcome o =
      Export({"--to", "gpx", "-o", folder / "out.gpx", folder / "empty"});
  EXPECT_EQ(o.status, ExitFailure);
  EXPECT_EQ(o.err, "trkexport: " + (folder / "empty") +
                       ": no track files in folder\n");
  o = Export({"--to", "gpx", "-o", folder / "out.gpx", folder / "missing.trk"});
  EXPECT_EQ(o.status, ExitFailure);
  EXPECT_EQ(o.err.rfind("trkexport: " + (folder / "missing.trk") + ": ", 0),
            0u);
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.gpx"));
}

TEST(RunExportTest, AnOutputThatCannotBeWrittenIsAnError) {
  ScratchFolder folder;
  WriteFile(folder.path() / "A.trk", GoodTrack);
  Outcome o = Export({"--to", "gpx", "-o", folder / "no/such/folder/out.gpx",
                      folder / "A.trk"});
  EXPECT_EQ(o.status, ExitFailure);
  EXPECT_EQ(o.err.rfind("trkexport: " + (folder / "no/such/folder/out.gpx") +
                            ": cannot create: ",
                        0),
            0u);
  // A folder in the output's place is not replaced; nothing is left beside it.
  std::filesystem::create_directories(folder.path() / "taken" / "inner");
  o = Export({"--to", "geojson", "-o", folder / "taken", folder / "A.trk"});
  EXPECT_EQ(o.status, ExitFailure);
  EXPECT_EQ(o.err, "trkexport: " + (folder / "taken") +
                       ": not a regular file (leave -o out to write to "
                       "standard output)\n");
  EXPECT_EQ(Entries(folder.path()),
            (std::vector<std::string>{"A.trk", "taken"}));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "taken" / "inner"));
#ifndef _WIN32
  // Nor is a named pipe (or a device such as /dev/null): renaming over it
  // would leave a plain file in its place.
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  o = Export({"--to", "gpx", "-o", pipe, folder / "A.trk"});
  EXPECT_EQ(o.status, ExitFailure);
  EXPECT_NE(o.err.find(": not a regular file"), std::string::npos) << o.err;
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(Entries(folder.path()),
            (std::vector<std::string>{"A.trk", "pipe", "taken"}));
#endif
}

TEST(RunExportTest, FoldersGiveTheirTrackFilesInNameOrder) {
  ScratchFolder folder;
  for (const char* name : {"b.trk", "B.trk", "a.trk", "a.trkx", "c.txt"}) {
    WriteFile(folder.path() / name, GoodTrack);
  }
  std::filesystem::create_directories(folder.path() / "d.trk");
  WriteFile(folder.path() / "single" / "Z.trk", GoodTrack);
  std::string out = folder / "out.gpx";
  WriteFile(out, "replaced");
  Outcome o = Export({"--to", "gpx", "-o", out, folder.path().string(),
                      folder / "single/Z.trk"});
  EXPECT_EQ(o.status, ExitSuccess);
  EXPECT_EQ(o.err, "");
  std::string gpx = ReadFile(out);
  std::string names;
  for (std::size_t p = gpx.find("<name>"); p != std::string::npos;
       p = gpx.find("<name>", p + 1)) {
    names += gpx.substr(p + 6, gpx.find('<', p + 6) - p - 6) + " ";
  }
#ifdef _WIN32
  // One file system name for B.trk and b.trk.
  EXPECT_EQ(names, "a b Z ");
#else
  EXPECT_EQ(names, "B a b Z ");
#endif
  EXPECT_EQ(gpx.substr(gpx.size() - 7), "</gpx>\n");
}

// A folder a run of road2trk holds (its lock file locked) is read with one
// warning; a lock file nobody holds (left by a crash) is no warning.
TEST(RunExportTest, AFolderARunIsWritingIsReadWithAWarning) {
  ScratchFolder folder;
  WriteFile(folder.path() / "a.trk", GoodTrack);
  const std::string lockName =
      (folder.path() / std::string(platform::FolderLockName)).string();
  const std::string out = folder / "out.gpx";
  platform::FolderLock lock = platform::TakeFolderLock(lockName);
  ASSERT_EQ(lock.outcome, platform::LockOutcome::Taken);
  Outcome o = Export({"--to", "gpx", "-o", out, folder.path().string()});
  EXPECT_EQ(o.status, ExitSuccess);
  EXPECT_EQ(o.err, "trkexport: " + folder.path().string() +
                       ": warning: a run of road2trk is writing track files "
                       "here; the export may miss the arcs still being "
                       "written\n");
  const std::string held = ReadFile(out);
  EXPECT_NE(held.find("<trkpt"), std::string::npos);
  EXPECT_EQ(platform::ReleaseFolderLock(lockName, lock),
            platform::SystemError::None);
  EXPECT_FALSE(std::filesystem::exists(lockName));

  WriteFile(lockName, "4711\n");
  o = Export({"--to", "gpx", "-o", out, folder.path().string()});
  EXPECT_EQ(o.status, ExitSuccess);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadFile(out), held);
}

TEST(RunExportTest, AFileWrittenTwiceIsNamedAndDropRepeatsExportsItOnce) {
  // Two runs over the same data: the second appends the same arcs again.
  // A segment under another title, or with other points, is no repeat.
  const std::string once = TrackText(
      {{"R_1", {"T  N35.0000000 E139.0000000", "T  N35.0000100 E139.0000100"}},
       {"R_2", {"T  N35.0000000 E139.0000000", "T  N35.0000100 E139.0000100"}},
       {"R_1", {"T  N35.0000000 E139.0000000", "T  N35.0000100 E139.0000200"}},
       {"R_3", {}}});
  const std::string twice =
      once + once.substr(std::string(testsupport::FileHeader).size());
  ScratchFolder folder;
  WriteFile(folder.path() / "once" / "ROUTE.trk", once);
  WriteFile(folder.path() / "twice" / "ROUTE.trk", twice);
  WriteFile(folder.path() / "twice" / "OTHER.trk", GoodTrack);
  const std::string warning = "trkexport: " + (folder / "twice/ROUTE.trk") +
                              ": 4 of 8 segments repeat earlier ones (the "
                              "same data converted twice?)\n";
  for (const char* format : {"gpx", "geojson", "svg", "html"}) {
    SCOPED_TRACE(format);
    std::string expected = folder / (std::string("expected.") + format);
    std::string got = folder / (std::string("got.") + format);
    ASSERT_EQ(Export({"--to", format, "-o", expected, folder / "once/ROUTE.trk",
                      folder / "twice/OTHER.trk"})
                  .status,
              ExitSuccess);
    // Without the option every segment is exported; the file is named once,
    // however often it is read.
    Outcome o = Export({"--to", format, "-o", got, folder / "twice/ROUTE.trk",
                        folder / "twice/OTHER.trk"});
    EXPECT_EQ(o.status, ExitSuccess);
    EXPECT_EQ(o.err, warning);
    EXPECT_NE(ReadFile(got), ReadFile(expected));
    o = Export({"--to", format, "--drop-repeats", "-o", got,
                folder / "twice/ROUTE.trk", folder / "twice/OTHER.trk"});
    EXPECT_EQ(o.status, ExitSuccess);
    EXPECT_EQ(o.err, warning);
    EXPECT_EQ(ReadFile(got), ReadFile(expected));
  }
}

// Past ten files with repeats (a folder converted twice), one line sums them
// up; --verbose names each file, in the order they are read.
TEST(RunExportTest, ManyFilesWithRepeatsAreSummedUpInOneLine) {
  std::string once = testsupport::FileHeader;
  for (int i = 0; i < 100; ++i) {
    once += testsupport::Segment("R_" + std::to_string(i)) +
            "T  N35.0000000 E139.000" + std::to_string(100 + i) + "0\r\n";
  }
  const std::string twice =
      once + once.substr(std::string(testsupport::FileHeader).size());
  for (int files : {10, 11}) {
    SCOPED_TRACE(files);
    ScratchFolder folder;
    std::string each;
    for (int i = 0; i < files; ++i) {
      std::string name = "R";
      name += std::to_string(10 + i);
      name += ".trk";
      WriteFile(folder.path() / name, twice);
      each += "trkexport: " + (folder / name) +
              ": 100 of 200 segments repeat earlier ones (the same data "
              "converted twice?)\n";
    }
    WriteFile(folder.path() / "A.trk", GoodTrack);
    const std::string got = folder / "got.gpx";
    Outcome o = Export({"--to", "gpx", "-o", got, folder.path().string()});
    EXPECT_EQ(o.status, ExitSuccess);
    EXPECT_EQ(o.err, files <= 10
                         ? each
                         : "trkexport: 1,100 segments in 11 files "
                           "repeat earlier ones (see --drop-repeats)\n");
    o = Export({"--to", "svg", "--verbose", "-o", got, folder.path().string()});
    EXPECT_EQ(o.status, ExitSuccess);
    EXPECT_EQ(o.err, each);
  }
}

TEST(RunExportTest, AnInterruptedExportLeavesNoFile) {
  ScratchFolder folder;
  WriteFile(folder.path() / "A.trk", GoodTrack);
  WriteFile(folder.path() / "out" / "old.gpx", "earlier");
  // Ctrl-C, as the console delivers it, before the first file is read.
  platform::DeliverInterrupt(platform::Interrupt::ControlC);
  Outcome o =
      Export({"--to", "gpx", "-o", folder / "out/old.gpx", folder / "A.trk"});
  platform::ClearInterrupt();
  EXPECT_EQ(o.status, ExitInterrupted);
  EXPECT_EQ(o.err, "trkexport: interrupted\n");
  EXPECT_EQ(ReadFile(folder.path() / "out" / "old.gpx"), "earlier");
  EXPECT_EQ(Entries(folder.path() / "out"),
            std::vector<std::string>{"old.gpx"});
}

}  // namespace
}  // namespace trkexport
