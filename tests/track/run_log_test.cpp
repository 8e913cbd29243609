#include "track/run_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/diagnostics.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#endif

namespace track {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

TEST(EscapeLogNameTest, CharactersInUtf8OtherBytesEscaped) {
  struct Case {
    const char* name;  // code page 932 bytes
    const char* logged;
  };
  const Case cases[] = {
      {"kanto01", "kanto01"},
      {"\x93\x8C\x8B\x9E", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // 東京
      // 表: its second byte is 0x5C, which stays part of the character.
      {"\x95\x5C", "\xE8\xA1\xA8"},
      {"\xB1", "\xEF\xBD\xB1"},  // half-width katakana
      {"a\tb", "a%09b"},
      {"a\rb\nc", "a%0Db%0Ac"},
      {"100%", "100%25"},
      {"\x80x\xA0\xFD", "%80x%A0%FD"},  // single bytes that are no character
      {"ab\x93", "ab%93"},              // a lead byte at the end
      // A lead byte without a valid trail: escaped alone, and decoding goes
      // on with the byte after it.
      {"\x81\x20\x93\x8C", "%81 \xE6\x9D\xB1"},
      {"a\\b", "a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(EscapeLogName(c.name), c.logged);
  }
}

TEST(EscapeLogTextTest, UnescapeGivesTheBytesBack) {
  for (std::string text :
       {std::string("/grids/TKY2JGD.par"), std::string("a\tb\r\n%41%"),
        std::string("\xE6\x9D\xB1\x80", 4), std::string("x\0y", 3)}) {
    SCOPED_TRACE(text);
    const std::string escaped = EscapeLogText(text);
    EXPECT_EQ(escaped.find_first_of("\t\r\n"), std::string::npos);
    EXPECT_EQ(UnescapeLogText(escaped), text);
  }
  for (const char* bad : {"%", "%4", "%G0", "a%2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(UnescapeLogText(bad));
  }
}

TEST(FormatStartTimeTest, UtcToTheSecond) {
  using namespace std::chrono;
  const sys_days day = 2026y / March / 1;
  EXPECT_EQ(FormatStartTime(day + 9h + 15min + 2s + 999ms),
            "2026-03-01T09:15:02Z");
  EXPECT_EQ(
      FormatStartTime(sys_days(1999y / December / 31) + 23h + 59min + 59s),
      "1999-12-31T23:59:59Z");
}

RunLogEntry Sample() {
  RunLogEntry e;
  e.started = "2026-03-01T09:15:02Z";
  e.folder = "kanto";
  e.subFolder = "sub01";
  e.occurrence = 1;
  e.tokyo = true;
  e.shift = LoggedShift::Helmert;
  e.answer = 1;
  e.digest = {0x5d2a04c1f3b9e870, 1234, 56789};
  return e;
}

TEST(RunLogLineTest, LineAsWritten) {
  EXPECT_EQ(FormatRunLogLine(Sample()),
            "2026-03-01T09:15:02Z\tkanto\tsub01\t1\tcomplete\tTOKYO\thelmert"
            "\t1\txxh3:5d2a04c1f3b9e870:1234:56789\r\n");
  RunLogEntry part = Sample();
  part.arcs = 0;
  part.tokyo = false;
  part.shift = LoggedShift::Grid;
  part.gridFile = EscapeLogText("/g/a\tb.par");
  part.answer = 0;
  part.digest = {0x1f, 0, 7};
  part.occurrence = 12;
  EXPECT_EQ(FormatRunLogLine(part),
            "2026-03-01T09:15:02Z\tkanto\tsub01\t12\t0\tJGD2000\t"
            "grid:/g/a%09b.par\t0\txxh3:000000000000001f:0:7\r\n");
}

TEST(RunLogLineTest, ParseGivesTheEntryBack) {
  RunLogEntry a = Sample();
  RunLogEntry b = Sample();
  b.folder = EscapeLogName("\x93\x8C\x8B\x9E\t%\x80");
  b.subFolder = EscapeLogName("a b");
  b.occurrence = 3;
  b.arcs = 4294967296;
  b.shift = LoggedShift::None;
  b.answer = 0;
  b.digest = {~std::uint64_t{0}, 18446744073709551615u, 0};
  RunLogEntry c = b;
  c.shift = LoggedShift::Grid;
  c.gridFile = EscapeLogText("C:\\grids\\tky%.par");
  for (const RunLogEntry& e : {a, b, c}) {
    std::string line = FormatRunLogLine(e);
    ASSERT_TRUE(line.ends_with("\r\n"));
    line.resize(line.size() - 2);
    EXPECT_EQ(ParseRunLogLine(line), e) << line;
  }
}

TEST(RunLogLineTest, MalformedLinesAreRefused) {
  const std::string good =
      "2026-03-01T09:15:02Z\tkanto\tsub01\t1\tcomplete\tTOKYO\thelmert\t1\t"
      "xxh3:5d2a04c1f3b9e870:1234:56789";
  ASSERT_TRUE(ParseRunLogLine(good));
  auto with = [&](std::string_view from, std::string_view to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  const std::string bad[] = {
      "",
      good + "\t",
      good.substr(0, good.rfind('\t')),
      with("2026-03-01T09:15:02Z", "2026-03-01 09:15:02"),
      with("kanto", ""),
      with("kanto", "ka%4"),
      with("\t1\tcomplete", "\t0\tcomplete"),
      with("\t1\tcomplete", "\t01\tcomplete"),
      with("complete", "Complete"),
      with("complete", "-3"),
      with("complete", "+3"),
      with("TOKYO", "tokyo"),
      with("helmert", "grid:"),
      with("helmert", "Helmert"),
      with("\t1\txxh3", "\t2\txxh3"),
      with("5d2a04c1f3b9e870", "5D2A04C1F3B9E870"),
      with("5d2a04c1f3b9e870", "5d2a04c1f3b9e87"),
      with(":1234:", ":1234"),
      with("xxh3:", "xxh64:"),
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseRunLogLine(line));
  }
}

TEST(RunLogTest, ReadsEveryRunsLinesAndKnowsEachDataSet) {
  RunLogEntry first = Sample();
  first.arcs = 40;
  RunLogEntry second = Sample();
  second.started = "2026-03-02T10:00:00Z";
  second.occurrence = 2;
  second.answer = 0;
  RunLogEntry third = Sample();
  third.started = "2026-03-02T10:00:00Z";
  third.answer = 0;
  // Lines ending in a bare LF are read too; a damaged line is counted and
  // passed over.
  std::string line2 = FormatRunLogLine(second);
  line2.erase(line2.size() - 2, 1);
  const std::string bytes = std::string(RunLogHeader) + "\r\n" +
                            FormatRunLogLine(first) + "garbage\r\n" + line2 +
                            FormatRunLogLine(third);
  RunLog log = ParseRunLog(bytes);
  EXPECT_TRUE(log.exists);
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[1], second);
  EXPECT_EQ(log.damagedLines, 1u);
  EXPECT_EQ(log.firstDamagedLine, 3u);
  EXPECT_FALSE(log.lastLineOpen);
  EXPECT_EQ(MostRecentAnswer(log), 0);

  LoggedDataSet once = FindLoggedDataSet(log, "kanto", "sub01", 1);
  EXPECT_TRUE(once.held);
  EXPECT_TRUE(once.complete);
  EXPECT_EQ(once.arcs, 40u);
  EXPECT_EQ(once.last, &log.entries[2]);
  EXPECT_TRUE(FindLoggedDataSet(log, "kanto", "sub01", 2).held);
  EXPECT_FALSE(FindLoggedDataSet(log, "kanto", "sub01", 3).held);
  EXPECT_FALSE(FindLoggedDataSet(log, "kanto", "sub02", 1).held);

  EXPECT_TRUE(ParseRunLog(bytes + "2026-03-02T10:").lastLineOpen);
  EXPECT_FALSE(MostRecentAnswer(ParseRunLog(std::string(RunLogHeader))));
}

TEST(AppendRunLogTest, CreatesWithItsHeaderThenAppends) {
  ScratchFolder dir;
  const std::string path = RunLogPath((dir.path() / "").string());
  EXPECT_FALSE(ReadRunLog(path).exists);
  const std::string line1 = FormatRunLogLine(Sample());
  AppendRunLog(path, line1, ReadRunLog(path), false);
  EXPECT_EQ(ReadFile(path), std::string(RunLogHeader) + "\r\n" + line1);

  // A last line left without its end (edited by hand): the next begins on
  // a line of its own.
  WriteFile(path, ReadFile(path) + "note");
  const RunLog before = ReadRunLog(path);
  AppendRunLog(path, line1, before, false);
  EXPECT_EQ(ReadFile(path),
            std::string(RunLogHeader) + "\r\n" + line1 + "note\r\n" + line1);
  EXPECT_EQ(ReadRunLog(path).entries.size(), 2u);
}

TEST(AppendRunLogTest, ALogThatCannotBeWrittenEndsTheRunWith38) {
  ScratchFolder dir;
  const std::string path = RunLogPath((dir.path() / "").string());
  std::filesystem::create_directory(path);
  const testsupport::EndedRun ended = testsupport::CatchRunEnd(
      [&] { AppendRunLog(path, FormatRunLogLine(Sample()), {}, false); });
  EXPECT_EQ(ended.status, 38);
  EXPECT_NE(ended.err.find("road2trk: severe (38): error during write, unit "
                           "40, file "),
            std::string::npos);
  EXPECT_NE(ended.err.find(std::string(RunLogName) + "\r\n"),
            std::string::npos);
  // A run ending already on a diagnostic keeps it.
  const testsupport::EndedRun failing = testsupport::CatchRunEnd(
      [&] { AppendRunLog(path, FormatRunLogLine(Sample()), {}, true); });
  EXPECT_EQ(failing.status, testsupport::RunNotEnded);
  EXPECT_EQ(failing.err, "");
}

#ifndef _WIN32
using AppendRunLogDeathTest = ::testing::Test;

// The file size limit is set in a child alone.
TEST(AppendRunLogDeathTest, ARefusedWriteLeavesTheLogAsItWas) {
  ScratchFolder dir;
  const std::string path = RunLogPath((dir.path() / "").string());
  const std::string before =
      std::string(RunLogHeader) + "\r\n" + FormatRunLogLine(Sample());
  WriteFile(path, before);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += FormatRunLogLine(Sample());
  auto appendLimited = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = before.size() + 100;
    rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    try {
      AppendRunLog(path, lines, ParseRunLog(before), false);
    } catch (const textio::RunEnded& ended) {
      std::exit(ended.status);
    }
  };
  EXPECT_EXIT(appendLimited(), ::testing::ExitedWithCode(38),
              "unit 40, .*\n.*File too large");
  EXPECT_EQ(ReadFile(path), before);
}
#endif

}  // namespace
}  // namespace track
