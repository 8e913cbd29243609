// Fuzzes the record reads with the item lists the system uses. The first
// byte picks what is read, the rest is the file (or the text field):
//   0 the console answer: one integer
//   1 layer headers: 3 texts of 20, 5 integers, 8 reals
//   2 arc records: 2 texts of 20, 2 integers, to the end of the file
//   3 vertex records: 2 reals
//   4 the append scan: one text of 120 per read, to the end of the file
//   5 fixed-width reads of 80 and 120 bytes, against a reference splitting
//   6 one integer from a text field of 20 and of 120 bytes, and from the
//     bytes themselves
//   7 numbers, parsed by both number readers, against the C library
// Reads go on until the input is used up; a severe diagnostic ends them.
//
// Files are read in blocks of 64 KiB, more than any input holds. For modes
// 0 to 5, bit 0x80 of the first byte puts 65280 + (second byte) blanks
// before the rest, so that its records meet the end of the first block; bit
// 0x40 leaves out the line feed after the blanks, so that the first record
// outgrows the block.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "textio/text_record.h"

namespace {

using fuzzsupport::Require;
using textio::FreeFormItem;
using textio::ReadOutcome;
using textio::RecordSource;

// The file every input is written to, in a folder made once per process.
std::string inputPath;

// Reads `items` until the source ends: by TryReadFreeForm when
// `endReported`, else by ReadFreeForm, which ends the run with 24 there.
void ReadToEnd(RecordSource& source, std::span<const FreeFormItem> items,
               bool endReported) {
  for (;;) {
    if (!endReported) {
      textio::ReadFreeForm(source, items);
    } else if (textio::TryReadFreeForm(source, items) ==
               ReadOutcome::EndOfFile) {
      // The source stays at its end.
      Require(textio::TryReadFreeForm(source, items) == ReadOutcome::EndOfFile,
              "a source read again after its end was not at its end");
      return;
    }
  }
}

void ConsoleAnswer(RecordSource& source) {
  std::int32_t answer = 0;
  const FreeFormItem items[] = {FreeFormItem::Integer(answer)};
  ReadToEnd(source, items, false);
}

void LayerHeaders(RecordSource& source) {
  textio::TextField texts[3] = {textio::TextField(20), textio::TextField(20),
                                textio::TextField(20)};
  std::int32_t integers[5] = {};
  double reals[8] = {};
  const FreeFormItem items[] = {
      FreeFormItem::Text(texts[0]),       FreeFormItem::Text(texts[1]),
      FreeFormItem::Text(texts[2]),       FreeFormItem::Integer(integers[0]),
      FreeFormItem::Integer(integers[1]), FreeFormItem::Integer(integers[2]),
      FreeFormItem::Integer(integers[3]), FreeFormItem::Integer(integers[4]),
      FreeFormItem::Real(reals[0]),       FreeFormItem::Real(reals[1]),
      FreeFormItem::Real(reals[2]),       FreeFormItem::Real(reals[3]),
      FreeFormItem::Real(reals[4]),       FreeFormItem::Real(reals[5]),
      FreeFormItem::Real(reals[6]),       FreeFormItem::Real(reals[7])};
  ReadToEnd(source, items, false);
  for (const textio::TextField& t : texts) {
    Require(t.size() == 20, "a text item changed its length");
  }
}

void ArcRecords(RecordSource& source) {
  textio::TextField text1(20);
  textio::TextField text2(20);
  std::int32_t roadNumber = 0;
  std::int32_t vertexCount = 0;
  const FreeFormItem items[] = {
      FreeFormItem::Text(text1), FreeFormItem::Text(text2),
      FreeFormItem::Integer(roadNumber), FreeFormItem::Integer(vertexCount)};
  ReadToEnd(source, items, true);
}

void VertexRecords(RecordSource& source) {
  double x = 0.0;
  double y = 0.0;
  const FreeFormItem items[] = {FreeFormItem::Real(x), FreeFormItem::Real(y)};
  ReadToEnd(source, items, false);
}

void AppendScan(RecordSource& source) {
  textio::TextField line(120);
  const FreeFormItem items[] = {FreeFormItem::Text(line)};
  ReadToEnd(source, items, true);
}

// Fixed-width reads, alternately 80 and 120 bytes, must give each record's
// first bytes, blank-filled, in the order of the reference splitting.
void FixedWidth(RecordSource& source, std::string_view bytes) {
  const std::vector<std::string_view> records =
      fuzzsupport::SplitRecords(bytes);
  textio::TextField field80(80);
  textio::TextField field120(120);
  for (std::size_t k = 0;; ++k) {
    textio::TextField& field = k % 2 == 0 ? field80 : field120;
    if (!textio::TryReadTextRecord(source, field.span())) {
      Require(k == records.size(), "the file ended before its last record");
      Require(!textio::TryReadTextRecord(source, field.span()),
              "a source read again after its end was not at its end");
      return;
    }
    Require(k < records.size(), "a record was read after the file's end");
    Require(field == textio::TextField(field.size(), records[k]),
            "a fixed-width read differs from the record");
  }
}

// One integer from a text field: the field of 20 and of 120 bytes made from
// the bytes, then the bytes as they are. Each may end with a diagnostic.
void IntegerFromText(std::string_view bytes) {
  std::int32_t value = 0;
  for (std::size_t length : {std::size_t{20}, std::size_t{120}}) {
    textio::TextField field(length, bytes);
    try {
      textio::ReadFreeFormFromText(field.view(), value);
    } catch (const textio::RunEnded&) {
    }
  }
  textio::ReadFreeFormFromText(bytes, value);
}

// The number forms: [sign] digits with at most one point, at least one
// digit, then optionally an exponent letter, [sign] and digits.
bool IsExponentLetter(char c) {
  return std::string_view("EeDdQq").find(c) != std::string_view::npos;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// The diagnostic a number run must give: 0 for a well-formed number, 59
// for a malformed one, 64 for one that only breaks the form.
int ExpectedNumberError(std::string_view run) {
  bool digit = false, point = false, exponent = false, sign = false;
  for (char c : run) {
    if (IsDigit(c)) {
      digit = true;
      sign = false;
    } else if (c == '.') {
      if (point) return textio::SyntaxError;
      point = true;
      sign = false;
    } else if (IsExponentLetter(c)) {
      if (exponent || !digit) return textio::SyntaxError;
      exponent = true;
      sign = false;
    } else if (IsSign(c)) {
      if (sign) return textio::SyntaxError;
      sign = true;
    } else {
      return textio::SyntaxError;
    }
  }
  if (sign || !digit) return textio::SyntaxError;
  std::size_t i = 0;
  if (IsSign(run[0])) ++i;
  std::size_t digits = 0;
  while (i < run.size() && IsDigit(run[i])) ++i, ++digits;
  if (i < run.size() && run[i] == '.') {
    ++i;
    while (i < run.size() && IsDigit(run[i])) ++i, ++digits;
  }
  if (digits == 0) return textio::InputConversionError;
  if (i == run.size()) return 0;
  if (!IsExponentLetter(run[i])) return textio::InputConversionError;
  ++i;
  if (i < run.size() && IsSign(run[i])) ++i;
  if (i == run.size()) return textio::InputConversionError;
  for (; i < run.size(); ++i) {
    if (!IsDigit(run[i])) return textio::InputConversionError;
  }
  return 0;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The number run that begins at `position` of `record`, through
// ParseFreeFormNumber, checked against the C library's correctly rounded
// strtod and exact integer arithmetic; and, where the quick reader takes it,
// through ParseSimpleNumber with the same result. The quick reader reads
// words of eight bytes, so where the run stands in its record matters.
void CheckNumberAt(std::string_view record, std::size_t position) {
  const std::string_view Terminators(" \t,/)", 5);
  const std::string_view rest = record.substr(position);
  const std::string_view run = rest.substr(0, rest.find_first_of(Terminators));
  const textio::FreeFormNumber n = textio::ParseFreeFormNumber(run);

  std::size_t end = position;
  textio::FreeFormNumber quick;
  if (textio::ParseSimpleNumber(record, end, quick)) {
    Require(end == position + run.size(), "the quick reader stopped elsewhere");
    Require(n.error == 0 && quick.error == 0 && quick.integral == n.integral &&
                quick.integerFits == n.integerFits &&
                (!n.integerFits || quick.integer == n.integer) &&
                quick.realFits == n.realFits && SameBits(quick.real, n.real),
            "the quick number reader differs from the general one");
  } else {
    Require(end == position, "the quick reader moved without a number");
  }

  const int expected = ExpectedNumberError(run);
  Require(n.error == expected, "a number run gave the wrong diagnostic");
  if (expected != 0) return;

  // strtod's form: the exponent letter as 'e'.
  std::string text(run);
  bool integral = true;
  for (char& c : text) {
    if (IsExponentLetter(c)) c = 'e';
    if (c == 'e' || c == '.') integral = false;
  }
  Require(n.integral == integral, "a number's form was misjudged");
  const double real = std::strtod(text.c_str(), nullptr);
  if (std::isinf(real)) {
    Require(!n.realFits, "a number beyond the doubles was taken");
  } else {
    Require(n.realFits && SameBits(n.real, real),
            "a number was not read as its correctly rounded double");
  }

  std::int64_t exact = 0;
  bool fits = false;
  if (integral) {
    // Digits without leading zeros; at most ten fit in 32 bits.
    const bool negative = text[0] == '-';
    std::string_view digits = text;
    if (IsSign(digits[0])) digits.remove_prefix(1);
    digits.remove_prefix(
        std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() <= 10) {
      for (char c : digits) exact = exact * 10 + (c - '0');
      if (negative) exact = -exact;
      fits = exact >= INT32_MIN && exact <= INT32_MAX;
    }
  } else if (!std::isinf(real)) {
    const double t = std::trunc(real);
    fits = t >= -2147483648.0 && t <= 2147483647.0;
    if (fits) exact = static_cast<std::int64_t>(t);
  }
  Require(n.integerFits == fits, "a number's integer range was misjudged");
  Require(!fits || n.integer == exact, "a number's integer value is wrong");
}

// Every run of the record: at its start and after each terminator (at most
// 64 of them).
void Numbers(std::string_view record) {
  int runs = 0;
  for (std::size_t i = 0; i <= record.size() && runs < 64; ++i) {
    if (i == 0 || std::string_view(" \t,/)", 5).find(record[i - 1]) !=
                      std::string_view::npos) {
      CheckNumberAt(record, i);
      ++runs;
    }
  }
}

void ReadFile(std::uint8_t mode, std::string_view bytes) {
  if (!fuzzsupport::WriteWholeFile(inputPath, bytes)) {
    fuzzsupport::Fault("cannot write the input file");
  }
  textio::FileChannel channel(20);
  try {
    channel.OpenInput(inputPath);
    RecordSource source(channel);
    switch (mode) {
      case 0:
        ConsoleAnswer(source);
        break;
      case 1:
        LayerHeaders(source);
        break;
      case 2:
        ArcRecords(source);
        break;
      case 3:
        VertexRecords(source);
        break;
      case 4:
        AppendScan(source);
        break;
      default:
        FixedWidth(source, bytes);
        break;
    }
    channel.Close();
  } catch (const textio::RunEnded&) {
    Require(!channel.IsOpen(), "a severe diagnostic left a channel open");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  inputPath = fuzzsupport::ProcessFolder() + "/input";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const int before = fuzzsupport::OpenDescriptors();
  const std::uint8_t mode = data[0] % 8;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (mode <= 5) {
    std::string padded;
    if ((data[0] & 0x80) != 0 && !bytes.empty()) {
      padded.assign(65280 + static_cast<std::uint8_t>(bytes[0]), ' ');
      if ((data[0] & 0x40) == 0) padded += '\n';
      padded.append(bytes.substr(1));
      bytes = padded;
    }
    ReadFile(mode, bytes);
  } else {
    try {
      if (mode == 6) {
        IntegerFromText(bytes);
      } else {
        Numbers(bytes);
      }
    } catch (const textio::RunEnded&) {
    }
  }
  fuzzsupport::CheckEverythingClosed(before);
  return 0;
}
