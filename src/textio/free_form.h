// The free-form read.
//
// The free-form read takes a list of values in a loose, typed-by-hand layout:
// values separated by blanks, tabs, a comma or line ends, over as many records
// as needed; null values (,,) keep an item's previous value; a slash ends the
// read; r*v repeats a value; quoted texts may run over line ends. Every read
// begins with a new record.
#ifndef ROAD2TRK_TEXTIO_FREE_FORM_H_
#define ROAD2TRK_TEXTIO_FREE_FORM_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/record_source.h"
#include "textio/text_field.h"

namespace textio {

// How a read that may meet the end of its source came out.
enum class ReadOutcome {
  Done,       // every item was dealt with (a slash ends the list early)
  EndOfFile,  // the end of the source was met first
};

// One place a free-form read fills: a 32-bit integer, a double, or a text
// field (blank-filled after the value, cut to the field's length).
class FreeFormItem {
 public:
  enum class Kind { Integer, Real, Text };

  static FreeFormItem Integer(std::int32_t& v) {
    return FreeFormItem(Kind::Integer, &v, 0);
  }
  static FreeFormItem Real(double& v) {
    return FreeFormItem(Kind::Real, &v, 0);
  }
  static FreeFormItem Text(std::span<char> field) {
    return FreeFormItem(Kind::Text, field.data(), field.size());
  }
  static FreeFormItem Text(TextField& field) { return Text(field.span()); }

  Kind kind() const { return kind_; }
  std::int32_t& integer() const { return *static_cast<std::int32_t*>(target_); }
  double& real() const { return *static_cast<double*>(target_); }
  std::span<char> text() const {
    return {static_cast<char*>(target_), length_};
  }

 private:
  FreeFormItem(Kind kind, void* target, std::size_t length)
      : kind_(kind), target_(target), length_(length) {}
  Kind kind_;
  void* target_;
  std::size_t length_;
};

// One free-form read filling `items` in order. The end of the source, also
// part-way, ends the run with 24. Malformed input ends the run with 59
// (syntax) or 64 (a value that does not fit its item).
void ReadFreeForm(RecordSource& source, std::span<const FreeFormItem> items);

// ReadFreeForm, with the end of the source as an answer: EndOfFile there,
// also part-way (items filled so far keep their new values). Malformed input
// ends the run as it does for ReadFreeForm.
[[nodiscard]] ReadOutcome TryReadFreeForm(RecordSource& source,
                                          std::span<const FreeFormItem> items);

// One free-form read of one integer from the whole of `field` (trailing
// blanks included) as the only record. A field holding no value ends the run
// with 24 on unit -5; a null value leaves `item` unchanged.
void ReadFreeFormFromText(std::string_view field, std::int32_t& item);

// Implementation details follow.
// A free-form number as an integer item and as a real item take it.
struct FreeFormNumber {
  int error = 0;             // 0, else SyntaxError or InputConversionError
  bool integral = false;     // written without decimal point and exponent
  bool integerFits = false;  // an integer item can take it
  std::int32_t integer = 0;  // exact, or the real truncated toward zero
  bool realFits = false;     // finite as a double
  double real = 0;           // the correctly rounded double
};

// The number written as `run`, the bytes before its terminator (a blank, tab,
// comma, slash, closing parenthesis or the end of the record). Malformed runs
// give SyntaxError; runs that are not of the form [sign] digits with at most
// one point [E|D|Q [sign] digits] give InputConversionError; the others are
// converted by ConvertDecimal (decimal_number.h).
FreeFormNumber ParseFreeFormNumber(std::string_view run);

// The quick reading of the common numbers, which a free-form read tries first
// for every integer and real item: an optional sign, at most seven digits,
// optionally a point and at most seven digits, no exponent. Reads the number
// that begins at `position` in `record` and gives the same result as
// ParseFreeFormNumber; false, with nothing changed, for anything else. On
// success `position` is at the number's terminator or the record's end.
bool ParseSimpleNumber(std::string_view record, std::size_t& position,
                       FreeFormNumber& number);

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_FREE_FORM_H_
