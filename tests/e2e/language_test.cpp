// The console's language in whole runs: road2trk's own lines follow it, set
// by ROAD2TRK_LANG or by the locale's variables, while the question and the
// numbered diagnostics' first lines read the same in every language.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/whole_run.h"
#include "messages/fill.h"
#include "messages/road2trk_text.h"
#include "messages/trkexport_text.h"
#include "platform/cp932.h"
#include "support/track_file_bytes.h"

namespace e2e {
namespace {

using messages::Fill;
using messages::Language;
using messages::RoadText;
using Environment =
    std::vector<std::pair<std::string, std::optional<std::string>>>;

// LC_CTYPE C.UTF-8 gives a console in UTF-8 on every system that has it,
// whatever the language variables name.
struct LanguageCase {
  const char* what;
  const char* lcAll;  // null: not set
  Environment environment;
  Language language;
  bool utf8;  // the console takes UTF-8 (else its text is code page 932)
};

const LanguageCase LanguageCases[] = {
    {"C", "C", {}, Language::English, false},
    {"LANG ja_JP.UTF-8",
     nullptr,
     {{"LANG", "ja_JP.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}},
     Language::Japanese,
     true},
    {"LC_MESSAGES ja, LANG C",
     nullptr,
     {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}},
     Language::Japanese,
     true},
    {"LC_ALL empty, LANG ja",
     "",
     {{"LANG", "ja_JP.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}},
     Language::Japanese,
     true},
    {"LC_ALL C over LANG ja",
     "C",
     {{"LANG", "ja_JP.UTF-8"}},
     Language::English,
     false},
    {"LANG ja_JP.eucJP",
     nullptr,
     {{"LANG", "ja_JP.eucJP"}, {"LC_CTYPE", std::nullopt}},
     Language::English,
     false},
    // A Shift-JIS terminal shows the code page 932 bytes the console's
    // text goes as there.
    {"LANG ja_JP.SJIS",
     nullptr,
     {{"LANG", "ja_JP.SJIS"}, {"LC_CTYPE", std::nullopt}},
     Language::Japanese,
     false},
    {"ROAD2TRK_LANG ja",
     "C",
     {{"ROAD2TRK_LANG", "ja"}},
     Language::Japanese,
     false},
    {"ROAD2TRK_LANG en over LANG ja",
     nullptr,
     {{"ROAD2TRK_LANG", "en"},
      {"LANG", "ja_JP.UTF-8"},
      {"LC_CTYPE", "C.UTF-8"}},
     Language::English,
     true},
    {"ROAD2TRK_LANG other",
     nullptr,
     {{"ROAD2TRK_LANG", "de"},
      {"LANG", "ja_JP.UTF-8"},
      {"LC_CTYPE", "C.UTF-8"}},
     Language::Japanese,
     true},
};

#ifdef _WIN32
// Windows: the user's UI language (English in the test's Wine) stands for
// the locale's variables, and a pipe gets code page 932.
Language LanguageOf(const LanguageCase& c) {
  for (const auto& [name, value] : c.environment) {
    if (name == "ROAD2TRK_LANG" && value == "ja") return Language::Japanese;
  }
  return Language::English;
}
bool Utf8(const LanguageCase&) { return false; }
#else
Language LanguageOf(const LanguageCase& c) { return c.language; }
bool Utf8(const LanguageCase& c) { return c.utf8; }
#endif

// The text of a line as the case's standard error gets it.
std::string Shown(const LanguageCase& c, std::string text) {
  return Utf8(c) ? text : platform::cp932::FromUtf8Lossy(text);
}

// A line of road2trk's own as the case's console gets it.
std::string Expected(const LanguageCase& c, RoadText id,
                     std::initializer_list<std::string_view> values) {
  return "road2trk: " +
         Shown(c, Fill(messages::Text(id, LanguageOf(c)), values)) + "\r\n";
}

RunOptions OptionsFor(const LanguageCase& c) {
  RunOptions options;
  options.locale = c.lcAll;
  // Nothing of the test's own locale reaches the child.
  options.environment = {{"LANG", std::nullopt},
                         {"LC_MESSAGES", std::nullopt},
                         {"LC_CTYPE", std::nullopt}};
  options.environment.insert(options.environment.end(), c.environment.begin(),
                             c.environment.end());
  return options;
}

// The sample (2 of its 6 data sets on the Tokyo datum): the notice in the
// case's language; the question as in English on the same console.
TEST(LanguageTest, TheNoticeFollowsTheLanguageAndTheQuestionDoesNot) {
  for (const LanguageCase& c : LanguageCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    fs::copy(ROAD2TRK_SAMPLE, dir.path(), fs::copy_options::recursive);
    RunOptions options = OptionsFor(c);
    const RunResult run =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "1\n", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Expected(c, RoadText::TokyoNotice, {"2", "6"}));

    ScratchFolder english;
    fs::copy(ROAD2TRK_SAMPLE, english.path(), fs::copy_options::recursive);
    options.environment.emplace_back("ROAD2TRK_LANG", "en");
    const RunResult reference =
        RunConverter(ROAD2TRK_BINARY, english.path().string(), "1\n", options);
    EXPECT_EQ(run.out, reference.out);
  }
}

// A usage error, and a diagnostic whose second line is road2trk's own: the
// first line of the diagnostic is the same in both languages.
TEST(LanguageTest, UsageErrorsAndSecondLinesFollowTheLanguage) {
  for (const LanguageCase& c : LanguageCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    RunOptions options = OptionsFor(c);
    options.arguments = {"--thread"};
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", options);
    EXPECT_EQ(r.status, 3);
    // Usage errors are UTF-8 (they quote the command line), on Windows the
    // console's code page where they go to a file or a pipe.
    std::string usage =
        Fill(messages::Text(RoadText::UnknownOption, LanguageOf(c)),
             {"'--thread'"}) +
        std::string(messages::Text(RoadText::UsageEnd, LanguageOf(c)));
#ifdef _WIN32
    usage = Shown(c, usage);
#endif
    EXPECT_EQ(r.err, "road2trk: " + usage + "\r\n");

    WriteFile(dir.path() / "empty.par", "");
    options.arguments = {"--unnamed", "write", "--datum-grid", "empty.par"};
    r = RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", options);
    EXPECT_EQ(r.status, 24);
    EXPECT_EQ(r.err,
              "road2trk: severe (24): end-of-file during read, unit 12, "
              "file " +
                  (dir.path() / "empty.par").lexically_normal().string() +
                  "\r\n" + Expected(c, RoadText::NoMeshLine, {}));
  }
}

// The closing summary on a terminal, in Japanese: the counters and the
// numbers laid out as in English.
#ifndef _WIN32
TEST(LanguageTest, TheSummaryInJapanese) {
  ScratchFolder dir;
  fs::copy(ROAD2TRK_SAMPLE, dir.path(), fs::copy_options::recursive);
  RunOptions options = OptionsFor(LanguageCases[1]);
  options.errorOnTerminal = true;
  options.arguments = {"--unnamed", "write"};
  const RunResult run =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), "", options);
  EXPECT_EQ(run.status, 0);
  const std::string start =
      "road2trk: 日本測地系のデータセット 6 件中 2 件を、測地系を変換せずに変換"
      "しました。それらのトラックは WGS 84 の位置から 400～500 m ずれています"
      "（--datum-shift を参照）\r\n"
      "road2trk: データセット 6 件、アーク 300 本、頂点 3,000 個をトラックファ"
      "イル 28 個に書き込みました（新規 28 個、追記 0 個、";
  ASSERT_EQ(run.err.substr(0, start.size()), start) << run.err;
  EXPECT_TRUE(run.err.ends_with(" 秒）\r\n")) << run.err;
}
#endif

// trkexport's help and a track file it cannot read, through ROAD2TRK_LANG:
// the English bytes as they have always been, the Japanese from its table.
// Its messages are UTF-8, on Windows the console's code page.
TEST(LanguageTest, TrkexportsHelpAndReadErrorsFollowTheLanguage) {
  using messages::ExportText;
  const auto shown = [](std::string_view text) {
#ifdef _WIN32
    return platform::cp932::FromUtf8Lossy(text);
#else
    return std::string(text);
#endif
  };
  ScratchFolder dir;
  // A vertex line without its hemisphere letters, as line 9.
  WriteFile(dir.path() / "ROUTE.trk", std::string(testsupport::FileHeader) +
                                          testsupport::Segment("R_1") +
                                          "T  35.0000000 139.0000000\r\n");
  struct ExportCase {
    const char* lang;
    Language language;
  };
  for (const ExportCase& c :
       {ExportCase{"en", Language::English}, {"ja", Language::Japanese}}) {
    SCOPED_TRACE(c.lang);
    RunOptions options;
    options.environment = {{"ROAD2TRK_LANG", c.lang}};
    options.arguments = {"--help"};
    RunResult r =
        RunConverter(TRKEXPORT_BINARY, dir.path().string(), "", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown(messages::Text(ExportText::Help, c.language)));
    if (c.language == Language::English) {
      EXPECT_EQ(r.out, ReadFile(std::string(ROAD2TRK_TEST_DATA) +
                                "/trkexport_help.txt"));
    } else {
      EXPECT_TRUE(r.out.starts_with(shown("使い方: trkexport ")));
    }

    options.arguments = {"--to", "gpx", "ROUTE.trk"};
    r = RunConverter(TRKEXPORT_BINARY, dir.path().string(), "", options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, shown("trkexport: ROUTE.trk:9: " +
                           std::string(messages::Text(
                               ExportText::MalformedVertex, c.language)) +
                           "\n"));
  }
}

}  // namespace
}  // namespace e2e
