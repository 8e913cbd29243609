#include "textio/text_field.h"

#include <algorithm>
#include <cassert>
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
  std::size_t end = text.find_last_not_of(Blank);
  return end == std::string_view::npos ? text.substr(0, 0)
                                       : text.substr(0, end + 1);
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
