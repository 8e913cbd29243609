// Messages in the console's encoding, and the reverse of the code page 932
// codec that they need.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Every character of code page 932 beyond ASCII, keyed by its UTF-8: made
// once from the codec itself, so the two ways always agree. Where two codes
// give one character (the NEC and IBM duplicates), the first code wins.
const std::unordered_map<std::string, std::string>& FromUtf8Table() {
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    auto add = [&t](std::string bytes) {
      if (std::optional<std::string> utf8 = cp932::ToUtf8(bytes)) {
        t.emplace(std::move(*utf8), std::move(bytes));
      }
    };
    for (int b = 0xA1; b <= 0xDF; ++b)
      add(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!cp932::IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        add({static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
    return t;
  }();
  return table;
}

// The length of the UTF-8 sequence that `lead` begins, 1 for a byte that
// begins none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

namespace cp932 {

std::string FromUtf8Lossy(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  const auto& table = FromUtf8Table();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i++];
      continue;
    }
    const std::size_t length = std::min(SequenceLength(b), text.size() - i);
    auto found = table.find(std::string(text.substr(i, length)));
    out += found != table.end() ? found->second : std::string("?");
    i += length;
  }
  return out;
}

}  // namespace cp932

std::string ConsoleText(std::string_view utf8) {
  if (ConsoleTakesUtf8()) return std::string(utf8);
  return cp932::FromUtf8Lossy(utf8);
}

}  // namespace platform
