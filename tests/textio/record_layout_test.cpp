#include "textio/record_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_testing.h"
#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"

namespace textio {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string Padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

std::string OverflowLine(std::string_view unit, std::string_view file) {
  return "road2trk: error (63): output conversion error, unit " +
         std::string(unit) + ", file " + std::string(file) + "\r\n";
}

const LayoutItem VertexLine[] = {Literal("T  N"), FixedColumns(10, 7),
                                 Literal(" E"), FixedColumns(11, 7)};
const LayoutItem TitleLines[] = {RecordBreak, Literal("H  "), TextColumns(80),
                                 RecordBreak};
const LayoutItem SubFolderLine[] = {SkipColumns(2), TextColumns(40)};
const LayoutItem BlankLine[] = {Literal(" ")};
const LayoutItem DatumLines[] = {RecordBreak, Literal("H  R DATUM")};
const LayoutItem Prompt[] = {Literal("(0-1) >> "), NoLineEnd};
const LayoutItem TwoThenPrompt[] = {Literal("a"), RecordBreak, Literal("b"),
                                    NoLineEnd};
const LayoutItem PromptMarkFirst[] = {NoLineEnd, Literal("x")};
const LayoutItem Suffix[] = {Literal("_"), IntegerColumns(8, 8)};
const LayoutItem TrailingSkip[] = {Literal("AB"), SkipColumns(5), Literal(""),
                                   TextColumns(0)};
const LayoutItem InnerSkip[] = {Literal("A"), SkipColumns(3), Literal("B"),
                                SkipColumns(1000), Literal("C")};
const LayoutItem CutAndShifted[] = {TextColumns(3), TextColumns(6),
                                    TextColumns(0)};
const LayoutItem Wide[] = {TextColumns(5000)};

const std::string Title = Padded("ROUTE 1 SEG 2", 80);
const std::string Folder = Padded("folderA", 80);
const std::string Long(5000, 'x');

struct WriteCase {
  const char* name;
  RecordLayout layout;
  std::vector<LayoutValue> values;
  std::string bytes;
  int overflowLines;  // diagnostics 63 expected after the write
};

TEST(WriteRecordsTest, FileRecordsAndOverflowDiagnostic) {
  const WriteCase cases[] = {
      {"vertex line",
       VertexLine,
       {35.5, 139.75},
       "T  N35.5000000 E139.7500000\r\n",
       0},
      {"vertex line, fields one short",
       VertexLine,
       {5.25, 39.75},
       "T  N 5.2500000 E 39.7500000\r\n",
       0},
      {"vertex line, both fields over: one diagnostic",
       VertexLine,
       {123.0, -1234.0},
       "T  N********** E***********\r\n",
       1},
      {"one blank is a line of one blank", BlankLine, {}, " \r\n", 0},
      {"record break first gives an empty line first",
       DatumLines,
       {},
       "\r\nH  R DATUM\r\n",
       0},
      {"title between empty lines, 83 bytes",
       TitleLines,
       {Title},
       "\r\nH  " + Title + "\r\n\r\n",
       0},
      {"skip and 40 of 80 bytes: 42 bytes",
       SubFolderLine,
       {Folder},
       "  " + Folder.substr(0, 40) + "\r\n",
       0},
      {"prompt without line end", Prompt, {}, "(0-1) >> ", 0},
      {"only the last record loses its line end",
       TwoThenPrompt,
       {},
       "a\r\nb",
       0},
      {"NoLineEnd anywhere in the layout", PromptMarkFirst, {}, "x", 0},
      {"integer over its field",
       Suffix,
       {std::int32_t{-1}},
       "_********\r\n",
       1},
      {"skip after the last column adds nothing",
       TrailingSkip,
       {"Z"},
       "AB\r\n",
       0},
      {"skipped columns become blanks",
       InnerSkip,
       {},
       "A   B" + std::string(1000, ' ') + "C\r\n",
       0},
      {"text cut, shifted right, and of no columns",
       CutAndShifted,
       {"ABCDE", "AB", "Z"},
       "ABC    AB\r\n",
       0},
      {"records have no length limit", Wide, {Long}, Long + "\r\n", 0},
      {"an empty layout writes one empty record", {}, {}, "\r\n", 0},
  };
  ScratchFolder dir;
  int n = 0;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / ("out" + std::to_string(++n) + ".trk");
    FileChannel channel(30);
    channel.CreateNew(path);
    testing::internal::CaptureStderr();
    WriteRecords(channel, c.layout, c.values);
    std::string err = testsupport::CapturedStderr();
    channel.Close();
    EXPECT_EQ(ReadFile(path), c.bytes);
    std::string line = OverflowLine(
        "30", std::filesystem::absolute(path).lexically_normal().string());
    EXPECT_EQ(err, c.overflowLines == 1 ? line : "");
  }
}

TEST(WriteRecordsTest, InterruptIsTakenBeforeAWriteNeverInsideIt) {
  ScratchFolder dir;
  const std::string path = dir / "a.trk";
  const LayoutValue first[] = {35.5, 139.75};
  const LayoutValue second[] = {36.5, 140.75};
  platform::InstallInterruptHandlers();
  auto [status, err] = testsupport::CatchRunEnd([&] {
    FileChannel channel(30);
    channel.CreateNew(path);
    WriteRecords(channel, VertexLine, first);
#ifdef _WIN32
    platform::DeliverInterrupt(platform::Interrupt::ControlC);
#else
    std::raise(SIGINT);
#endif
    WriteRecords(channel, VertexLine, second);
  });
  platform::ClearInterrupt();
  EXPECT_EQ(status, 200);
  EXPECT_EQ(err,
            "road2trk: error (200): program aborting due to control-C "
            "event\r\n");
  // The channel was closed with the complete first line and nothing more.
  EXPECT_EQ(ReadFile(path), "T  N35.5000000 E139.7500000\r\n");
}

// Runs `body` with standard output and standard error both going to one
// file, so that their order shows; `body` gets the file's name.
template <typename F>
std::string ConsoleTranscript(F body) {
  ScratchFolder dir;
  std::string path = dir / "console.txt";
  std::fflush(stdout);
  std::fflush(stderr);
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int savedOut = ::dup(1);
  int savedErr = ::dup(2);
  ::dup2(file, 1);
  ::dup2(file, 2);
  body(path);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ::close(file);
  return ReadFile(path);
}

TEST(WriteRecordsTest, ConsoleShowsEachWriteAtOnceAndDiagnosticAfterIt) {
  std::string before;
  std::string all = ConsoleTranscript([&](const std::string& path) {
    FileChannel console(ConsoleOutputUnit);
    console.AttachConsoleOutput();
    WriteRecords(console, Prompt);
    before = ReadFile(path);  // the channel is still open
    const LayoutValue tooWide[] = {std::int32_t{123456789}};
    WriteRecords(console, Suffix, tooWide);
    console.Close();
  });
  EXPECT_EQ(before, "(0-1) >> ");
  EXPECT_EQ(all,
            "(0-1) >> _********\r\n" + OverflowLine("-1", ConsoleOutputName));
}

TEST(WriteIntoTextTest, OneRecordFromTheFirstByte) {
  struct IntoCase {
    const char* name;
    std::size_t length;
    RecordLayout layout;
    std::vector<LayoutValue> values;
    std::string field;
    bool overflow;
  };
  const IntoCase cases[] = {
      {"title suffix",
       30,
       Suffix,
       {std::int32_t{1234}},
       Padded("_00001234", 30),
       false},
      {"exactly full", 9, Suffix, {std::int32_t{1234}}, "_00001234", false},
      {"value too wide", 12, Suffix, {std::int32_t{-1}}, "_********   ", true},
      {"line end marks change nothing", 12, Prompt, {}, "(0-1) >>    ", false},
  };
  for (const IntoCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string field(c.length, 'x');  // the old contents go
    testing::internal::CaptureStderr();
    WriteIntoText(field, c.layout, c.values);
    std::string err = testsupport::CapturedStderr();
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(err, c.overflow ? OverflowLine("-5", InternalWriteName) : "");
  }
}

TEST(WriteIntoTextTest, ValueMayBeTheFieldItself) {
  const LayoutItem shifted[] = {SkipColumns(2), TextColumns(3)};
  std::string field = "abcde";
  const LayoutValue itself[] = {std::string_view(field)};
  WriteIntoText(field, shifted, itself);
  EXPECT_EQ(field, "  abc");
}

TEST(WriteIntoTextTest, RecordBeyondTheFieldEndsTheRun) {
  const LayoutItem twoRecords[] = {Literal("a"), RecordBreak};
  struct TooLong {
    const char* name;
    std::size_t length;
    RecordLayout layout;
    std::vector<LayoutValue> values;
  };
  const TooLong cases[] = {
      {"one byte short", 8, Suffix, {std::int32_t{1234}}},
      {"a second record", 30, twoRecords, {}},
  };
  for (const TooLong& c : cases) {
    SCOPED_TRACE(c.name);
    std::string field(c.length, ' ');
    auto [status, err] = testsupport::CatchRunEnd(
        [&] { WriteIntoText(field, c.layout, c.values); });
    EXPECT_EQ(status, 38);
    EXPECT_EQ(err,
              "road2trk: severe (38): error during write, unit -5, file "
              "Internal Formatted Write\r\n");
  }
}

}  // namespace
}  // namespace textio
