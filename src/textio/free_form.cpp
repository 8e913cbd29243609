#include "textio/free_form.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "textio/decimal_number.h"
#include "textio/diagnostics.h"
#include "textio/powers_of_ten.h"

namespace textio {
namespace {

// A text value, quoted or not, holds at most this many bytes.
constexpr std::size_t MaxTextBytes = 2049;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsSign(char c) { return c == '+' || c == '-'; }
constexpr bool IsQuote(char c) { return c == '\'' || c == '"'; }

constexpr bool IsExponentLetter(char c) {
  switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
      return true;
    default:
      return false;
  }
}

constexpr bool IsTruthLetter(char c) {
  return c == 'T' || c == 't' || c == 'F' || c == 'f';
}

// Ends a number or a truth value.
constexpr bool EndsNumber(char c) {
  return IsBlank(c) || c == ',' || c == '/' || c == ')';
}

// Ends an unquoted text value (its first byte always belongs to it).
constexpr bool EndsText(char c) {
  return IsBlank(c) || c == ',' || c == '/' || c == '\n' || c == '\0';
}

// May stand directly after a closing quote mark (as may the record's end).
constexpr bool MayFollowQuote(char c) {
  return IsBlank(c) || c == ',' || c == '/';
}

constexpr int Digit(char c) { return c - '0'; }

// Word-at-a-time scanning. A record's bytes are read eight at a time as a
// little-endian word, the first byte lowest. A word is never read from
// outside the record: near its end the record's last eight bytes are read
// and shifted down, so that the bytes past the end read as zero, which is
// neither a digit nor a blank.
constexpr bool WordScan = std::endian::native == std::endian::little;
constexpr std::uint64_t EachByte = 0x0101010101010101;
constexpr std::uint64_t HighBits = 0x8080808080808080;

// The eight bytes from `q`, q < end.
inline std::uint64_t LoadWord(const char* begin, const char* q,
                              const char* end) {
  std::uint64_t word = 0;
  if (end - q >= 8) {
    std::memcpy(&word, q, 8);
  } else if (end - begin >= 8) {
    std::memcpy(&word, end - 8, 8);
    word >>= 8 * (8 - (end - q));
  } else {
    std::memcpy(&word, q, static_cast<std::size_t>(end - q));
  }
  return word;
}

// The high bit of every byte of `x` that is not zero (exact per byte: no
// carry crosses a byte).
constexpr std::uint64_t NonZeroBytes(std::uint64_t x) {
  return (((x & ~HighBits) + ~HighBits) | x) & HighBits;
}

// For t = word ^ '0' in every byte, where a digit byte holds its value: the
// high bit of every byte that is not a digit (exact per byte).
constexpr std::uint64_t NonDigitBytes(std::uint64_t t) {
  return (((t & ~HighBits) + 0x76 * EachByte) | t) & HighBits;
}

// The value of the `n` digits (1 to 8) at the low end of t (as above): the
// shift drops what follows them and puts zero digits before them; then
// Lemire's reduction of eight digits, as in fast_float.
constexpr std::uint64_t LeadingDigits(std::uint64_t t, int n) {
  constexpr std::uint64_t Mask = 0x000000FF000000FF;
  constexpr std::uint64_t Mul1 = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t Mul2 = 1 + (std::uint64_t{10000} << 32);
  std::uint64_t d = t << (64 - 8 * n);
  d = d * 10 + (d >> 8);
  return ((d & Mask) * Mul1 + ((d >> 16) & Mask) * Mul2) >> 32;
}

// Skips blanks and tabs in the record.
inline const char* SkipBlanks(const char* begin, const char* q,
                              const char* end) {
  if constexpr (WordScan) {
    while (q < end) {
      const std::uint64_t stops =
          NonZeroBytes(LoadWord(begin, q, end) ^ (' ' * EachByte));
      if (stops == 0) {
        q += 8;  // eight blanks, all in the record
        continue;
      }
      q += std::countr_zero(stops) / 8;
      if (q == end || *q != '\t') return q;
      ++q;
    }
    return q;
  } else {
    while (q < end && IsBlank(*q)) ++q;
    return q;
  }
}

// A plain decimal number, m × 10^scale with m below 10^14 and scale from -7
// to 0, which ExactProduct rounds correctly.
struct PlainNumber {
  std::uint64_t m = 0;
  int scale = 0;
  bool negative = false;
  bool integral = false;  // written without point and exponent
};

// Reads the plain number that begins at `p` in the record [begin, end): an
// optional sign, at most seven digits, optionally a point and at most seven
// digits (at least one digit in all), then a terminator or the record's
// end. False, with `p` unchanged, for anything else, which the general scan
// decides. The digits are taken a word at a time.
inline bool ScanPlainNumber(const char* begin, const char*& p, const char* end,
                            PlainNumber& number) {
  if constexpr (WordScan) {
    const char* q = p;
    if (q == end) return false;
    // Signs come in any order: no branch on them.
    const bool negative = *q == '-';
    q += IsSign(*q) ? 1 : 0;
    if (q == end) return false;
    std::uint64_t t = LoadWord(begin, q, end) ^ (0x30 * EachByte);
    std::uint64_t stops = NonDigitBytes(t);
    if (stops == 0) return false;
    const int whole = std::countr_zero(stops) / 8;
    std::uint64_t m = whole == 0 ? 0 : LeadingDigits(t, whole);
    q += whole;
    int fraction = 0;
    bool point = false;
    if (q < end && *q == '.') {
      point = true;
      if (++q < end) {
        t = LoadWord(begin, q, end) ^ (0x30 * EachByte);
        stops = NonDigitBytes(t);
        if (stops == 0) return false;
        fraction = std::countr_zero(stops) / 8;
        if (fraction != 0) {
          m = m * IntegerPowersOfTen[static_cast<std::size_t>(fraction)] +
              LeadingDigits(t, fraction);
          q += fraction;
        }
      }
    }
    if (whole + fraction == 0) return false;
    if (q < end && !EndsNumber(*q)) return false;
    number.m = m;
    number.scale = -fraction;
    number.negative = negative;
    number.integral = !point;
    p = q;
    return true;
  } else {
    return false;
  }
}

inline double PlainReal(const PlainNumber& n) {
  // The sign bit set without a branch: the same as negating, -0 included.
  const std::uint64_t sign = static_cast<std::uint64_t>(n.negative) << 63;
  return std::bit_cast<double>(
      std::bit_cast<std::uint64_t>(ExactProduct(n.m, n.scale)) | sign);
}

// The number ParseSimpleNumber reads at `p` in the record [begin, end); on
// success `p` is at its terminator or the record's end. Inline: the reader's
// loop runs it for every value.
inline bool ScanSimpleNumber(const char* begin, const char*& p, const char* end,
                             FreeFormNumber& number) {
  PlainNumber plain;
  if (!ScanPlainNumber(begin, p, end, plain)) return false;
  number.error = 0;
  number.integral = plain.integral;
  number.realFits = true;
  number.real = PlainReal(plain);
  // At most seven integer digits: every 32-bit integer item takes the
  // number, the real truncated toward zero by the conversion.
  number.integerFits = true;
  number.integer = static_cast<std::int32_t>(number.real);
  return true;
}

FreeFormNumber Failed(int number) {
  FreeFormNumber n;
  n.error = number;
  return n;
}

bool IsTruthWord(std::string_view word) {
  if (word.empty()) return false;
  if (IsTruthLetter(word[0])) return true;
  return word[0] == '.' && word.size() > 1 && IsTruthLetter(word[1]);
}

FreeFormNumber TruthValue(std::string_view word) {
  const char letter = word[0] == '.' ? word[1] : word[0];
  FreeFormNumber n;
  n.integral = true;
  n.integerFits = true;
  n.realFits = true;
  const bool truth = letter == 'T' || letter == 't';
  n.integer = truth ? -1 : 0;
  n.real = truth ? -1.0 : 0.0;
  return n;
}

// Reads one free-form list from a record source. The position p_ is always
// in the current record [begin_, end_] (at end_ when it is used up). The end
// of the source is answered with EndOfFile when `endReported`, else it ends
// the run with 24.
class FreeFormReader {
 public:
  FreeFormReader(RecordSource& source, bool endReported)
      : source_(source), endReported_(endReported) {}

  ReadOutcome Read(std::span<const FreeFormItem> items);

 private:
  // A scanned value: the bytes of a quoted text (marks removed, doubled
  // marks made single) or of an unquoted word.
  struct Value {
    bool quoted = false;
    std::string_view bytes;
  };

  [[noreturn]] void Fail(int number) { FailRun(number, source_.Place()); }
  ReadOutcome AtEnd() {
    if (endReported_) return ReadOutcome::EndOfFile;
    Fail(EndOfFileDuringRead);
  }

  bool TakeRecord() {
    std::string_view record;
    if (!source_.NextRecord(record)) return false;
    begin_ = p_ = record.data();
    end_ = p_ + record.size();
    return true;
  }

  // Skips blanks, tabs and line ends; false at the end of the source.
  bool SkipToValue() {
    for (;;) {
      p_ = SkipBlanks(begin_, p_, end_);
      if (p_ < end_) return true;
      if (!TakeRecord()) return false;
    }
  }

  std::size_t RepeatCount(const char* digits, const char* asterisk);
  bool ScanValue(FreeFormItem::Kind kind, Value& value);
  bool ScanQuoted(std::string_view& value);
  void AppendQuoted(const char* from, const char* to);
  void Store(const Value& value, const FreeFormItem& item);
  void StoreNumber(const FreeFormNumber& n, const FreeFormItem& item);

  RecordSource& source_;
  const bool endReported_;
  const char* begin_ = nullptr;  // the current record is [begin_, end_)
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::string quoted_;
};

ReadOutcome FreeFormReader::Read(std::span<const FreeFormItem> items) {
  if (!TakeRecord()) return AtEnd();
  const std::size_t count = items.size();
  // A value was read and the comma that may follow it is not yet taken.
  bool afterValue = false;
  std::size_t i = 0;
  while (i < count) {
    if (!SkipToValue()) return AtEnd();
    if (afterValue && *p_ == ',') {
      ++p_;
      if (!SkipToValue()) return AtEnd();
    }
    const char c = *p_;
    if (c == ',') {  // a null value
      ++p_;
      afterValue = false;
      ++i;
      continue;
    }
    if (c == '/') return ReadOutcome::Done;
    afterValue = true;
    const FreeFormItem& item = items[i];
    if (item.kind() != FreeFormItem::Kind::Text) {
      FreeFormNumber number;
      if (ScanSimpleNumber(begin_, p_, end_, number)) {
        StoreNumber(number, item);
        ++i;
        continue;
      }
    }
    std::size_t copies = 1;
    if (IsDigit(c)) {
      const char* q = p_;
      while (q < end_ && IsDigit(*q)) ++q;
      if (q < end_ && *q == '*') {
        copies = RepeatCount(p_, q);
        p_ = q + 1;
        if (p_ == end_ || IsBlank(*p_) || *p_ == ',') {  // r null values
          i += std::min(copies, count - i);
          continue;
        }
        if (*p_ == '/') return ReadOutcome::Done;
      }
    }
    // A repeated value is scanned by the rules of the first item it fills.
    Value value;
    if (!ScanValue(item.kind(), value)) return AtEnd();
    for (std::size_t k = 0; k < copies && i < count; ++k, ++i) {
      Store(value, items[i]);
    }
  }
  return ReadOutcome::Done;
}

std::size_t FreeFormReader::RepeatCount(const char* digits,
                                        const char* asterisk) {
  constexpr std::uint64_t Max = std::numeric_limits<std::int32_t>::max();
  std::uint64_t r = 0;
  for (const char* q = digits; q < asterisk; ++q) {
    r = r * 10 + static_cast<std::uint64_t>(Digit(*q));
    if (r > Max) Fail(InputConversionError);
  }
  if (r == 0) Fail(SyntaxError);
  return static_cast<std::size_t>(r);
}

bool FreeFormReader::ScanValue(FreeFormItem::Kind kind, Value& value) {
  if (IsQuote(*p_)) {
    value.quoted = true;
    return ScanQuoted(value.bytes);
  }
  const char* start = p_;
  if (kind == FreeFormItem::Kind::Text) {
    ++p_;
    while (p_ < end_ && !EndsText(*p_)) ++p_;
    if (static_cast<std::size_t>(p_ - start) > MaxTextBytes) {
      Fail(SyntaxError);
    }
  } else {
    // A number or a truth value; numbers have no length limit.
    while (p_ < end_ && !EndsNumber(*p_)) ++p_;
  }
  value.quoted = false;
  value.bytes = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

void FreeFormReader::AppendQuoted(const char* from, const char* to) {
  const std::size_t n = static_cast<std::size_t>(to - from);
  if (n == 0) return;
  if (quoted_.size() + n > MaxTextBytes) Fail(SyntaxError);
  quoted_.append(from, n);
}

bool FreeFormReader::ScanQuoted(std::string_view& value) {
  const char mark = *p_++;
  quoted_.clear();
  for (;;) {
    const void* hit =
        p_ < end_ ? std::memchr(p_, mark, static_cast<std::size_t>(end_ - p_))
                  : nullptr;
    if (hit == nullptr) {
      // The value goes on in the next record; the line end adds no byte.
      AppendQuoted(p_, end_);
      if (!TakeRecord()) return false;
      continue;
    }
    const char* q = static_cast<const char*>(hit);
    AppendQuoted(p_, q);
    p_ = q + 1;
    // A doubled mark stands for one; a mark at the record's end closes.
    if (p_ < end_ && *p_ == mark) {
      AppendQuoted(p_, p_ + 1);
      ++p_;
      continue;
    }
    break;
  }
  if (p_ < end_ && !MayFollowQuote(*p_)) Fail(SyntaxError);
  value = quoted_;
  return true;
}

void FreeFormReader::Store(const Value& value, const FreeFormItem& item) {
  if (item.kind() == FreeFormItem::Kind::Text) {
    AssignText(item.text(), value.bytes);
    return;
  }
  if (value.quoted) Fail(InputConversionError);
  StoreNumber(IsTruthWord(value.bytes) ? TruthValue(value.bytes)
                                       : ParseFreeFormNumber(value.bytes),
              item);
}

void FreeFormReader::StoreNumber(const FreeFormNumber& n,
                                 const FreeFormItem& item) {
  if (n.error != 0) Fail(n.error);
  if (item.kind() == FreeFormItem::Kind::Integer) {
    if (!n.integerFits) Fail(InputConversionError);
    item.integer() = n.integer;
  } else {
    if (!n.realFits) Fail(InputConversionError);
    item.real() = n.real;
  }
}

}  // namespace

FreeFormNumber ParseFreeFormNumber(std::string_view run) {
  // Malformed: a byte that has no place in a number, a second point or
  // exponent letter, an exponent letter before any digit, two signs in a
  // row, a sign at the end, or no digit at all.
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;
  bool lastWasSign = false;
  for (const char c : run) {
    if (IsDigit(c)) {
      anyDigit = true;
      lastWasSign = false;
    } else if (c == '.') {
      if (point) return Failed(SyntaxError);
      point = true;
      lastWasSign = false;
    } else if (IsExponentLetter(c)) {
      if (exponent || !anyDigit) return Failed(SyntaxError);
      exponent = true;
      lastWasSign = false;
    } else if (IsSign(c)) {
      if (lastWasSign) return Failed(SyntaxError);
      lastWasSign = true;
    } else {
      return Failed(SyntaxError);
    }
  }
  if (lastWasSign || !anyDigit) return Failed(SyntaxError);

  // The form: [sign] digits with at most one point [letter [sign] digits].
  // What passed above and still breaks it (5E, 1+2, 1E3.5) has no value.
  const std::size_t size = run.size();
  std::size_t i = 0;
  bool negative = false;
  if (IsSign(run[0])) {
    negative = run[0] == '-';
    i = 1;
  }
  const std::size_t integerBegin = i;
  while (i < size && IsDigit(run[i])) ++i;
  const std::size_t integerEnd = i;
  std::size_t fractionBegin = i;
  if (i < size && run[i] == '.') {
    fractionBegin = ++i;
    while (i < size && IsDigit(run[i])) ++i;
  }
  const std::size_t fractionEnd = i;
  if (integerEnd == integerBegin && fractionEnd == fractionBegin) {
    return Failed(InputConversionError);
  }
  // Saturates far beyond any exponent that could still matter, so that the
  // digit count added below cannot overflow.
  constexpr std::int64_t ExponentCap = 1'000'000'000'000'000;
  std::int64_t exponentValue = 0;
  if (i < size) {
    if (!IsExponentLetter(run[i])) return Failed(InputConversionError);
    ++i;
    bool exponentNegative = false;
    if (i < size && IsSign(run[i])) {
      exponentNegative = run[i] == '-';
      ++i;
    }
    if (i == size) return Failed(InputConversionError);
    for (; i < size; ++i) {
      if (!IsDigit(run[i])) return Failed(InputConversionError);
      if (exponentValue < ExponentCap) {
        exponentValue = exponentValue * 10 + Digit(run[i]);
      }
    }
    if (exponentNegative) exponentValue = -exponentValue;
  }

  DecimalText text;
  text.negative = negative;
  text.integerDigits = run.substr(integerBegin, integerEnd - integerBegin);
  text.fractionDigits = run.substr(fractionBegin, fractionEnd - fractionBegin);
  text.exponent = exponentValue;
  text.integral = !point && !exponent;
  const DecimalValue value = ConvertDecimal(text);
  FreeFormNumber n;
  n.integral = text.integral;
  n.integerFits = value.integerFits;
  n.integer = value.integer;
  n.realFits = value.realFits;
  n.real = value.real;
  return n;
}

bool ParseSimpleNumber(std::string_view record, std::size_t& position,
                       FreeFormNumber& number) {
  const char* begin = record.data();
  const char* p = begin + position;
  FreeFormNumber n;
  if (!ScanSimpleNumber(begin, p, begin + record.size(), n)) return false;
  position = static_cast<std::size_t>(p - begin);
  number = n;
  return true;
}

void ReadFreeForm(RecordSource& source, std::span<const FreeFormItem> items) {
  FreeFormReader reader(source, /*endReported=*/false);
  (void)reader.Read(items);
}

ReadOutcome TryReadFreeForm(RecordSource& source,
                            std::span<const FreeFormItem> items) {
  FreeFormReader reader(source, /*endReported=*/true);
  return reader.Read(items);
}

void ReadFreeFormFromText(std::string_view field, std::int32_t& item) {
  RecordSource source(field);
  const FreeFormItem items[] = {FreeFormItem::Integer(item)};
  ReadFreeForm(source, items);
}

}  // namespace textio
