#include "textio/text_field.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace textio {

TextField::TextField(std::size_t length, std::string_view value)
    : bytes_(length, Blank) {
  AssignText(bytes_, value);
}

std::span<char> TextField::Piece(std::size_t first, std::size_t last) {
  assert(first >= 1 && last <= bytes_.size());
  if (last < first) return {};
  return std::span<char>(bytes_).subspan(first - 1, last - first + 1);
}

std::string_view TextField::TrimmedRight() const {
  return textio::TrimmedRight(bytes_);
}

std::string_view TextField::UpToFirstBlank() const {
  return textio::UpToFirstBlank(bytes_);
}

std::string_view UpToFirstBlank(std::string_view text) {
  return text.substr(0, std::min(text.find(Blank), text.size()));
}

std::string_view TrimmedRight(std::string_view text) {
  // Eight blanks at a time: a field mostly holds a short text and blanks
  // (a track file's name, 120 bytes, is trimmed for every arc).
  constexpr std::uint64_t EightBlanks = 0x2020202020202020;
  static_assert(Blank == '\x20');
  std::size_t end = text.size();
  for (std::uint64_t word; end >= 8; end -= 8) {
    std::memcpy(&word, text.data() + end - 8, 8);
    if (word != EightBlanks) break;
  }
  while (end > 0 && text[end - 1] == Blank) --end;
  return text.substr(0, end);
}

void AssignText(std::span<char> target, std::string_view source) {
  std::size_t n = std::min(target.size(), source.size());
  // memmove: a later piece of a field may be assigned to the field itself.
  if (n != 0) std::memmove(target.data(), source.data(), n);
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(n), target.end(),
            Blank);
}

std::size_t FindText(std::string_view field, std::string_view text) {
  std::size_t p = field.find(text);
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace textio
