#include "textio/free_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/text_record.h"

namespace textio {
namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

// What a read does: returns Done, returns EndOfFile (TryReadFreeForm), or
// ends the run with a diagnostic number.
constexpr int Done = 0;
constexpr int End = -1;

// Values an item holds before the read; `Keep` expects it unchanged.
constexpr std::int32_t InitialInteger = 7777;
constexpr double InitialReal = 7777.5;
constexpr char InitialTextByte = '#';
const std::string Keep = "<keep>";

// Items of a read, one letter each: i integer, r real, t text of 20 bytes,
// L text of 2100 bytes.
class Items {
 public:
  explicit Items(std::string_view kinds) : kinds_(kinds) {
    for (char k : kinds_) {
      integers_.push_back(InitialInteger);
      reals_.push_back(InitialReal);
      texts_.emplace_back(k == 'L' ? 2100 : 20, InitialTextByte);
    }
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      switch (kinds_[i]) {
        case 'i':
          list_.push_back(FreeFormItem::Integer(integers_[i]));
          break;
        case 'r':
          list_.push_back(FreeFormItem::Real(reals_[i]));
          break;
        default:
          list_.push_back(FreeFormItem::Text(std::span<char>(texts_[i])));
          break;
      }
    }
  }
  std::span<const FreeFormItem> list() const { return list_; }

  // Compares every item with its expected value: an integer as decimal
  // text, a real as a decimal number converted by the C library (the bits
  // must match, so -0 differs from 0), a text as the field without its
  // trailing blanks.
  void ExpectValues(const std::vector<std::string>& expected) const {
    ASSERT_EQ(expected.size(), kinds_.size());
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      const bool keep = expected[i] == Keep;
      switch (kinds_[i]) {
        case 'i':
          EXPECT_EQ(integers_[i],
                    keep ? InitialInteger : std::stoi(expected[i]));
          break;
        case 'r': {
          const double want =
              keep ? InitialReal : std::strtod(expected[i].c_str(), nullptr);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(reals_[i]),
                    std::bit_cast<std::uint64_t>(want))
              << reals_[i] << " != " << want;
          break;
        }
        default: {
          std::string_view field = texts_[i];
          field = field.substr(0, field.find_last_not_of(' ') + 1);
          if (keep) {
            EXPECT_EQ(texts_[i],
                      std::string(texts_[i].size(), InitialTextByte));
          } else {
            EXPECT_EQ(field, expected[i]);
          }
          break;
        }
      }
    }
  }
  const std::string& text(std::size_t i) const { return texts_[i]; }

 private:
  std::string kinds_;
  std::vector<std::int32_t> integers_;
  std::vector<double> reals_;
  std::vector<std::string> texts_;
  std::vector<FreeFormItem> list_;
};

// Runs `read`; Done or End for its outcome, else the diagnostic number that
// ended the run. Standard error is captured into `err`.
template <typename F>
int Outcome(F read, std::string* err = nullptr) {
  int result = Done;
  testsupport::EndedRun run = testsupport::CatchRunEnd(
      [&] { result = read() == ReadOutcome::Done ? Done : End; });
  if (err != nullptr) *err = run.err;
  return run.status == testsupport::RunNotEnded ? result : run.status;
}

struct ReadCase {
  const char* name;
  std::string input;  // the bytes of the file
  const char* kinds;
  // Done, End or EndOfFileDuringRead (the end of the file met: TryReadFreeForm
  // answers End, ReadFreeForm ends the run with 24), or another diagnostic.
  int ends;
  std::vector<std::string> values;  // after the read, also a failed one
};

std::string Repeated(char c, std::size_t n) { return std::string(n, c); }

const std::string Text2049 = Repeated('x', 2049);
const std::string Text2050 = Repeated('x', 2050);

const ReadCase ReadCases[] = {
    // Separators.
    {"comma", "35,139", "rr", Done, {"35", "139"}},
    {"blank", "35 139", "rr", Done, {"35", "139"}},
    {"tabs and blanks", "\t 35\t\t139 ", "rr", Done, {"35", "139"}},
    {"line end", "35\n139\n", "rr", Done, {"35", "139"}},
    {"long blank runs",
     Repeated(' ', 17) + "1.5" + Repeated(' ', 9) + "\t \t" + Repeated(' ', 8) +
         "-2.25",
     "rr",
     Done,
     {"1.5", "-2.25"}},
    {"blanks around comma", "1 , 2", "ii", Done, {"1", "2"}},
    {"comma on the next line", "1\n, 2\n", "ii", Done, {"1", "2"}},
    {"comma ends a line", "1,\n2\n", "ii", Done, {"1", "2"}},
    {"crlf line ends", "35\r\n139\r\n", "rr", Done, {"35", "139"}},
    {"empty and blank lines skipped", "\n  \n\t\n5\n", "i", Done, {"5"}},
    {"final cr without lf is a byte", "5\r", "i", SyntaxError, {Keep}},
    // Null values.
    {"null between commas", "1,,3", "ii", Done, {"1", Keep}},
    {"null then value", "1,,3", "iii", Done, {"1", Keep, "3"}},
    {"null over a line end", "1,\n,3", "iii", Done, {"1", Keep, "3"}},
    {"leading comma", ",5", "i", Done, {Keep}},
    {"blank line then leading comma", "   \n,5\n", "i", Done, {Keep}},
    {"null text", ",'A'", "tt", Done, {Keep, "A"}},
    // The slash.
    {"slash ends the read", "12 / 99", "ii", Done, {"12", Keep}},
    {"slash right after a value", "12/99", "ii", Done, {"12", Keep}},
    {"slash after a comma", "12,/,99", "ii", Done, {"12", Keep}},
    {"slash first", "/ 5", "i", Done, {Keep}},
    // Repeat counts.
    {"r*v", "3*7", "iii", Done, {"7", "7", "7"}},
    {"r* then blank is r nulls", "2* 9", "iii", Done, {Keep, Keep, "9"}},
    {"r* then comma is r nulls", "2*,9", "iii", Done, {Keep, Keep, "9"}},
    {"r* at the line end", "1*\n9", "ii", Done, {Keep, "9"}},
    {"r* then slash", "2*/ 9", "iii", Done, {Keep, Keep, Keep}},
    {"r*v then more", "2*3 4", "iii", Done, {"3", "3", "4"}},
    {"count beyond the items", "5*1 2", "ii", Done, {"1", "1"}},
    {"r*v converted per item", "2*1.5", "ir", Done, {"1", "1.5"}},
    {"repeated text", "2*'A B'", "tt", Done, {"A B", "A B"}},
    {"repeated truth", "2*T", "ir", Done, {"-1", "-1"}},
    {"repeated word scanned as text", "2*TOKYO", "tr", Done, {"TOKYO", "-1"}},
    {"repeated number into text", "2*12", "it", Done, {"12", "12"}},
    {"repeat count 0", "0*5", "i", SyntaxError, {Keep}},
    {"repeat count 00", "00*5", "i", SyntaxError, {Keep}},
    {"repeat count too large",
     "99999999999*5",
     "i",
     InputConversionError,
     {Keep}},
    {"signed count is no count", "+2*5", "i", SyntaxError, {Keep}},
    // Truth values.
    {"T", "T", "i", Done, {"-1"}},
    {".FALSE.", ".FALSE.", "i", Done, {"0"}},
    {"TOKYO into a real", "TOKYO", "r", Done, {"-1"}},
    {"lower case and period", "f,.t", "ir", Done, {"0", "-1"}},
    {"word ends at parenthesis", "T)", "i", Done, {"-1"}},
    {"truth word in a text", "TOKYO .T.", "tt", Done, {"TOKYO", ".T."}},
    // Quoted texts.
    {"doubled apostrophe", "'it''s'", "t", Done, {"it's"}},
    {"other mark is a byte", "\"say 'hi'\"", "t", Done, {"say 'hi'"}},
    {"doubled quotation mark", "\"a\"\"b\"", "t", Done, {"a\"b"}},
    {"over a line end", "'AB\nCD'", "t", Done, {"ABCD"}},
    {"over an empty line", "'AB\n\nCD'", "t", Done, {"ABCD"}},
    {"mark at the line end closes", "'AB'\n'CD'", "tt", Done, {"AB", "CD"}},
    {"doubled mark not over a line end", "'AB'\n'x'", "tt", Done, {"AB", "x"}},
    {"blanks kept", "' A  B '", "t", Done, {" A  B"}},
    {"separators inside", "'a,b/c'", "t", Done, {"a,b/c"}},
    {"empty quoted", "'' X", "tt", Done, {"", "X"}},
    {"byte after closing mark", "'AB'CD", "t", SyntaxError, {Keep}},
    {"comma after closing mark", "'AB',CD", "tt", Done, {"AB", "CD"}},
    {"slash after closing mark", "'AB'/CD", "tt", Done, {"AB", Keep}},
    {"quoted for an integer", "'12'", "i", InputConversionError, {Keep}},
    {"quoted for a real", "\"1.5\"", "r", InputConversionError, {Keep}},
    {"quoted number scanned whole", "'12", "i", EndOfFileDuringRead, {Keep}},
    {"open at the end", "'AB\nCD", "t", EndOfFileDuringRead, {Keep}},
    {"open at the end, asked", "5 'AB\n", "it", End, {"5", Keep}},
    {"2049 quoted", "'" + Text2049 + "'", "L", Done, {Text2049}},
    {"2050 quoted", "'" + Text2050 + "'", "L", SyntaxError, {Keep}},
    {"doubled mark counts once",
     "'" + Repeated('x', 2047) + "'''",
     "L",
     Done,
     {Repeated('x', 2047) + "'"}},
    {"limit over lines",
     "'" + Repeated('x', 1025) + "\n" + Repeated('x', 1024) + "'",
     "L",
     Done,
     {Text2049}},
    {"2050 over lines",
     "'" + Repeated('x', 1025) + "\n" + Repeated('x', 1025) + "'",
     "L",
     SyntaxError,
     {Keep}},
    {"limit before the end of file", "'" + Text2050, "L", SyntaxError, {Keep}},
    {"2050 quoted for a number",
     "'" + Repeated('1', 2050) + "'",
     "i",
     SyntaxError,
     {Keep}},
    {"quoted cut to the field",
     "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'",
     "t",
     Done,
     {"ABCDEFGHIJKLMNOPQRST"}},
    // Unquoted texts.
    {"ends at a blank", "ROAD NAME", "t", Done, {"ROAD"}},
    {"cut to the field",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
     "t",
     Done,
     {"ABCDEFGHIJKLMNOPQRST"}},
    {"12abc as text", "12abc", "t", Done, {"12abc"}},
    {"quote inside is a byte", "a'b\"c", "t", Done, {"a'b\"c"}},
    {"parentheses are text", "(1,2)", "tt", Done, {"(1", "2)"}},
    {"nul ends a text",
     std::string("AB\0CD", 5),
     "tt",
     Done,
     {"AB", std::string("\0CD", 3)}},
    {"nul first is kept",
     std::string("\0AB", 3),
     "t",
     Done,
     {std::string("\0AB", 3)}},
    {"shift-jis bytes",
     "\x93\x8c\x8b\x9e X",
     "tt",
     Done,
     {"\x93\x8c\x8b\x9e", "X"}},
    {"2049 unquoted", Text2049, "L", Done, {Text2049}},
    {"2050 unquoted", Text2050, "L", SyntaxError, {Keep}},
    // Number forms.
    {"exponent letters",
     "1.5E3 1.5d-3 2Q+2 2q2 1e0",
     "rrrrr",
     Done,
     {"1500", "0.0015", "200", "200", "1"}},
    {"points and signs",
     "5. .5 -5.25 +7 -0",
     "rrrrr",
     Done,
     {"5", "0.5", "-5.25", "7", "-0"}},
    {"whole number into a real", "35", "r", Done, {"35"}},
    {"number ends at parenthesis", "12)", "i", Done, {"12"}},
    {"many digits",
     "123456789012345678901234567890",
     "r",
     Done,
     {"123456789012345678901234567890"}},
    {"leading zeros", "0000000000000000000000042", "i", Done, {"42"}},
    {"exponent without digits", "5E", "r", InputConversionError, {Keep}},
    {"sign after digits", "1+2", "r", InputConversionError, {Keep}},
    {"sign after fraction", "1.5-3", "r", InputConversionError, {Keep}},
    {"point in exponent", "1E3.5", "r", InputConversionError, {Keep}},
    {"sign after point", "1.-5", "r", InputConversionError, {Keep}},
    {"sign before letter", "5-E3", "r", InputConversionError, {Keep}},
    {"lone sign", "-", "r", SyntaxError, {Keep}},
    {"lone point", ".", "r", SyntaxError, {Keep}},
    {"second point", "1.2.3", "r", SyntaxError, {Keep}},
    {"second letter", "1E2D3", "r", SyntaxError, {Keep}},
    {"letter before digits", "E5", "r", SyntaxError, {Keep}},
    {"letter after point only", ".E5", "r", SyntaxError, {Keep}},
    {"two signs", "+-5", "r", SyntaxError, {Keep}},
    {"ends with a sign", "5E-", "r", SyntaxError, {Keep}},
    {"12abc into an integer", "12abc", "i", SyntaxError, {Keep}},
    {"byte above 127", "5\xB5", "r", SyntaxError, {Keep}},
    {"byte after the digits", "1234:5", "r", SyntaxError, {Keep}},
    {"byte after the fraction", "0.25:", "r", SyntaxError, {Keep}},
    {"nul inside a number", std::string("1\0", 2), "i", SyntaxError, {Keep}},
    {"opening parenthesis", "(1,2)", "rr", SyntaxError, {Keep, Keep}},
    {"closing parenthesis first", "1 )", "ii", SyntaxError, {"1", Keep}},
    {"too large for a double",
     "1.5 1E309",
     "rr",
     InputConversionError,
     {"1.5", Keep}},
    {"far too large",
     "-1D99999999999999999999",
     "r",
     InputConversionError,
     {Keep}},
    {"underflow to zero", "1E-400 -1Q-99999999999", "rr", Done, {"0", "-0"}},
    {"underflow to a subnormal",
     "4.9406564584124654E-324",
     "r",
     Done,
     {"4.9406564584124654e-324"}},
    {"largest double",
     "1.7976931348623157E308",
     "r",
     Done,
     {"1.7976931348623157e308"}},
    // Integer items.
    {"2147483648", "2147483648", "i", InputConversionError, {Keep}},
    {"-2147483648",
     "-2147483648 2147483647",
     "ii",
     Done,
     {"-2147483648", "2147483647"}},
    {"-2147483649", "-2147483649", "i", InputConversionError, {Keep}},
    {"truncated toward zero",
     "12.9 -12.9 1E3 .5",
     "iiii",
     Done,
     {"12", "-12", "1000", "0"}},
    {"truncated within range",
     "2147483647.9 -2147483648.9",
     "ii",
     Done,
     {"2147483647", "-2147483648"}},
    {"truncated out of range", "3E9", "i", InputConversionError, {Keep}},
    {"real too large for an integer",
     "-2147483649.0",
     "i",
     InputConversionError,
     {Keep}},
    // The end of the file.
    {"empty file", "", "i", End, {Keep}},
    {"only empty lines", "\n\n\r\n", "i", End, {Keep}},
    {"only empty lines, not asked", "\n\n", "i", EndOfFileDuringRead, {Keep}},
    {"part-way, asked", "1 2\n", "iii", End, {"1", "2", Keep}},
    {"part-way, not asked",
     "1 2\n\n",
     "iii",
     EndOfFileDuringRead,
     {"1", "2", Keep}},
    {"after a trailing comma", "1,", "ii", End, {"1", Keep}},
    {"ctrl-z record ends the file", "1\n\x1a\n2\n", "ii", End, {"1", Keep}},
};

// Every case is read by both reads: they differ at the end of the file alone.
TEST(ReadFreeFormTest, Rules) {
  ScratchFolder dir;
  const std::string path = dir / "in.txt";
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.input);
    for (const bool endReported : {false, true}) {
      SCOPED_TRACE(endReported ? "TryReadFreeForm" : "ReadFreeForm");
      int expected = c.ends;
      if (c.ends == End || c.ends == EndOfFileDuringRead) {
        expected = endReported ? End : EndOfFileDuringRead;
      }
      FileChannel channel(20);
      channel.OpenInput(path);
      RecordSource source(channel);
      Items items(c.kinds);
      EXPECT_EQ(Outcome([&] {
                  if (endReported) return TryReadFreeForm(source, items.list());
                  ReadFreeForm(source, items.list());
                  return ReadOutcome::Done;
                }),
                expected);
      items.ExpectValues(c.values);
      channel.Close();
    }
  }
}

TEST(ReadFreeFormTest, TextIsBlankFilled) {
  RecordSource source(std::string_view("12abc"));
  Items items("t");
  ReadFreeForm(source, items.list());
  EXPECT_EQ(items.text(0), "12abc" + std::string(15, ' '));
}

TEST(ReadFreeFormTest, DiagnosticNamesTheFileAndLine) {
  ScratchFolder dir;
  const std::string path = dir / "roadntwk.arc";
  WriteFile(path, "1.0 2.0\r\n3.0 4x0\r\n");
  FileChannel channel(20);
  channel.OpenInput(path);
  RecordSource source(channel);
  double x = 0;
  double y = 0;
  const FreeFormItem items[] = {FreeFormItem::Real(x), FreeFormItem::Real(y)};
  ReadFreeForm(source, items);
  EXPECT_EQ(x, 1.0);
  std::string err;
  EXPECT_EQ(Outcome(
                [&] {
                  ReadFreeForm(source, items);
                  return ReadOutcome::Done;
                },
                &err),
            SyntaxError);
  EXPECT_EQ(err,
            "road2trk: severe (59): free-form I/O syntax error, unit 20, "
            "file " +
                path + "\r\nroad2trk: the failing record is line 2\r\n");
  EXPECT_EQ(x, 3.0);
  EXPECT_FALSE(channel.IsOpen());
}

// Reads of one file one after the other: every read begins with a new
// record, and a read ends as soon as its last item is filled.
TEST(ReadFreeFormTest, EachReadBeginsWithANewRecord) {
  ScratchFolder dir;
  const std::string path = dir / "in.txt";
  WriteFile(path,
            "1 2 3\n"
            "4\n"
            "5\n"    // the read of 4 must not look here for a comma
            "3*7\n"  // the repeat does not carry into the next read
            "8\n"
            "'AB\nCD' x\n"  // a quoted value over two lines
            "next\n");
  FileChannel channel(20);
  channel.OpenInput(path);
  RecordSource source(channel);
  std::int32_t a = 0;
  std::int32_t b = 0;
  const FreeFormItem one[] = {FreeFormItem::Integer(a)};
  const FreeFormItem two[] = {FreeFormItem::Integer(a),
                              FreeFormItem::Integer(b)};
  ASSERT_EQ(TryReadFreeForm(source, one), ReadOutcome::Done);
  EXPECT_EQ(a, 1);
  ASSERT_EQ(TryReadFreeForm(source, one), ReadOutcome::Done);
  EXPECT_EQ(a, 4);
  ASSERT_EQ(TryReadFreeForm(source, one), ReadOutcome::Done);
  EXPECT_EQ(a, 5);
  ASSERT_EQ(TryReadFreeForm(source, two), ReadOutcome::Done);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  ASSERT_EQ(TryReadFreeForm(source, one), ReadOutcome::Done);
  EXPECT_EQ(a, 8);
  TextField name(20);
  const FreeFormItem text[] = {FreeFormItem::Text(name)};
  ASSERT_EQ(TryReadFreeForm(source, text), ReadOutcome::Done);
  EXPECT_EQ(name.TrimmedRight(), "ABCD");
  TextField line(80);
  ASSERT_TRUE(TryReadTextRecord(source, line.span()));
  EXPECT_EQ(line.TrimmedRight(), "next");
  // The end stays.
  EXPECT_EQ(TryReadFreeForm(source, one), ReadOutcome::EndOfFile);
  EXPECT_EQ(TryReadFreeForm(source, one), ReadOutcome::EndOfFile);
  channel.Close();
}

struct FromTextCase {
  const char* field;
  int ends;
  std::int32_t value;  // the item after the read; it starts as 99
};

TEST(ReadFreeFormFromTextTest, OneIntegerFromTheWholeField) {
  const FromTextCase cases[] = {
      {"42, 7               ", Done, 42},
      {"  17                ", Done, 17},
      {",5                  ", Done, 99},
      {"2*5                 ", Done, 5},
      {"-3 12abc            ", Done, -3},
      {"12abc               ", SyntaxError, 99},
      {"3000000000          ", InputConversionError, 99},
      {"                    ", EndOfFileDuringRead, 99},
      {"", EndOfFileDuringRead, 99},
  };
  for (const FromTextCase& c : cases) {
    SCOPED_TRACE(c.field);
    std::int32_t item = 99;
    std::string err;
    EXPECT_EQ(Outcome(
                  [&] {
                    ReadFreeFormFromText(c.field, item);
                    return ReadOutcome::Done;
                  },
                  &err),
              c.ends);
    EXPECT_EQ(item, c.value);
    if (c.ends == EndOfFileDuringRead) {
      EXPECT_EQ(err,
                "road2trk: severe (24): end-of-file during read, unit -5, "
                "file Internal Free-Form Read\r\n");
    }
  }
}

// The quick path must agree with the general one, bit for bit, wherever the
// number stands in its record (it reads the record eight bytes at a time).
void ExpectSameAsGeneral(const std::string& run, bool mustBeQuick) {
  SCOPED_TRACE(run);
  const FreeFormNumber general = ParseFreeFormNumber(run);
  const std::string prefix = "pad ding ";
  for (const std::string& record : {run, run + ",", run + " next 12345678",
                                    prefix + run, prefix + run + "/"}) {
    SCOPED_TRACE(record);
    const std::size_t start = record.starts_with(prefix) ? prefix.size() : 0;
    std::size_t position = start;
    FreeFormNumber quick;
    const bool taken = ParseSimpleNumber(record, position, quick);
    EXPECT_TRUE(taken || !mustBeQuick);
    if (!taken) {
      EXPECT_EQ(position, start);
      continue;
    }
    EXPECT_EQ(position, start + run.size());
    EXPECT_EQ(quick.error, general.error);
    EXPECT_EQ(quick.integral, general.integral);
    EXPECT_EQ(quick.integerFits, general.integerFits);
    EXPECT_EQ(quick.integer, general.integer);
    EXPECT_EQ(quick.realFits, general.realFits);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(quick.real),
              std::bit_cast<std::uint64_t>(general.real));
  }
}

// The general path against the C library's correctly rounded conversion.
void ExpectCorrectlyRounded(std::string run) {
  SCOPED_TRACE(run);
  const FreeFormNumber n = ParseFreeFormNumber(run);
  ASSERT_EQ(n.error, 0);
  for (char& c : run) {
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q') c = 'e';
  }
  const double want = std::strtod(run.c_str(), nullptr);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(n.real),
            std::bit_cast<std::uint64_t>(want));
}

struct NumberCase {
  const char* run;
  bool quick;  // common enough that the quick path must take it
};

TEST(FreeFormNumberTest, QuickPathAgreesOnTrickyNumbers) {
  const NumberCase cases[] = {
      {"0", true},
      {"-0", true},
      {"+0.0", true},
      {"12345.678", true},
      {"-6789.012", true},
      {"5.", true},
      {".5", true},
      {"-.5", true},
      {"0.1", true},
      {"1234567.1234567", true},
      {"-9999999.9999999", true},
      {"0000000.0000001", true},
      {"2147483", true},
      {"12345678", false},
      {"0.12345678", false},
      {"2147483647", false},
      {"-2147483648", false},
      {"2147483648", false},
      {"2147483647.99", false},
      {"-2147483648.99", false},
      {"1.e5", false},
      {"3E9", false},
      {"9007199254740993", false},
      {"1e23", false},
      {"0.30000000000000004", false},
      {"1.7976931348623157e308", false},
      {"4.9e-324", false},
      {"5E", false},
      {"1+2", false},
      {"1.2.3", false},
      {"-", false},
      {".", false},
      {"-.", false},
      {"T", false},
      {"3*4", false},
      {"12abc", false},
  };
  for (const NumberCase& c : cases) ExpectSameAsGeneral(c.run, c.quick);
}

TEST(FreeFormNumberTest, QuickPathAgreesOnRandomNumbers) {
  std::mt19937_64 random(20240601);
  const char letters[] = "EeDdQq";
  for (int n = 0; n < 200000; ++n) {
    std::string run;
    if (random() % 4 == 0) run += random() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 22);
    const int pointAt =
        static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
    for (int k = 0; k < digits; ++k) {
      if (k == pointAt) run += '.';
      run += static_cast<char>('0' + random() % 10);
    }
    if (pointAt == digits) run += '.';
    if (random() % 3 == 0) {
      run += letters[random() % 6];
      if (random() % 2) run += random() % 2 ? '-' : '+';
      run += std::to_string(random() % 40);
    }
    ExpectSameAsGeneral(run, false);
    ExpectCorrectlyRounded(run);
    if (testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace textio
