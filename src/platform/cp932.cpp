#include "platform/cp932.h"

#include <algorithm>

namespace platform::cp932 {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

std::size_t LeadByteLeftAlone(std::string_view text, std::string_view suffix) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLeadByte(static_cast<unsigned char>(text[i]))) continue;
    std::string_view rest = text.substr(i + 1);
    if (rest.empty() || rest == suffix) return i;
    ++i;  // the trail byte
  }
  return std::string_view::npos;
}

std::string ToUtf8Lossy(std::string_view text, std::string_view replacement) {
  if (std::optional<std::string> whole = ToUtf8(text)) return *whole;
  // Some byte starts no character: decode one character at a time.
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i++];
      continue;
    }
    std::size_t length = IsLeadByte(b) ? 2 : 1;
    std::optional<std::string> one;
    if (i + length <= text.size()) one = ToUtf8(text.substr(i, length));
    if (one) {
      out += *one;
      i += length;
    } else {
      out += replacement;
      ++i;  // the next byte may start a character of its own
    }
  }
  return out;
}

}  // namespace platform::cp932
