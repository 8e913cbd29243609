#include "messages/fill.h"

namespace messages {

std::string Fill(std::string_view text,
                 std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size() + 64);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' &&
        text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto place = static_cast<std::size_t>(text[i + 1] - '1');
      if (place < values.size()) {
        out += values.begin()[place];
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace messages
