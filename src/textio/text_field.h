// Fixed-length, blank-filled byte text.
//
// Every text of a run lives in a field of fixed length (20, 40, 80, 120 or
// 160 bytes): a shorter value is followed by blanks (byte 32) to the end of
// the field, and the blanks belong to the field. Positions count from 1. No
// character set is interpreted: Shift-JIS bytes are bytes like any other.
#ifndef ROAD2TRK_TEXTIO_TEXT_FIELD_H_
#define ROAD2TRK_TEXTIO_TEXT_FIELD_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace textio {

inline constexpr char Blank = ' ';

class TextField {
 public:
  // A field of `length` blanks.
  explicit TextField(std::size_t length) : bytes_(length, Blank) {}
  // A field of `length` bytes holding `value`, cut or blank-filled.
  TextField(std::size_t length, std::string_view value);

  std::size_t size() const { return bytes_.size(); }
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  std::span<char> span() { return bytes_; }

  // Positions first to last (1-based, inclusive) of the field. Requires
  // 1 <= first and last <= size(); an empty piece when last < first.
  std::span<char> Piece(std::size_t first, std::size_t last);

  // The field without its trailing blanks.
  std::string_view TrimmedRight() const;
  // The bytes before the first blank; the whole field when it holds none.
  std::string_view UpToFirstBlank() const;

  friend bool operator==(const TextField&, const TextField&) = default;

 private:
  std::string bytes_;
};

// The bytes of `text` before its first blank; all of it when it holds none.
std::string_view UpToFirstBlank(std::string_view text);

// `text` without its trailing blanks.
std::string_view TrimmedRight(std::string_view text);

// Copies the first min(target, source) bytes of source into target and fills
// the rest of target with blanks. Source and target may overlap: the result is
// as if the source had been copied aside first.
void AssignText(std::span<char> target, std::string_view source);

// 1-based position of the first occurrence of `text` in `field`, 0 when it
// does not occur. The whole field is searched, trailing blanks included.
std::size_t FindText(std::string_view field, std::string_view text);

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_TEXT_FIELD_H_
