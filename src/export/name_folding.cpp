#include "export/name_folding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "export/name_folding_table.h"

namespace trkexport {
namespace {

// A character of the text: its code point, or for a byte that starts no
// UTF-8 character, the byte itself, kept apart.
struct Unit {
  char32_t code;
  bool byte;  // `code` is a lone byte, not a character
};

// The next unit of `text` at `i`, which it moves past. The text is checked
// as road_name.h's IsUtf8 checks it.
Unit NextUnit(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t code = 0;
  unsigned low = 0x80, high = 0xBF;
  if (b < 0x80) {
    ++i;
    return {b, false};
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    code = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    code = b & 0x0Fu;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    code = b & 0x07u;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  }
  bool valid = length != 0 && i + length <= text.size();
  for (std::size_t k = 1; valid && k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    valid = c >= (k == 1 ? low : 0x80) && c <= (k == 1 ? high : 0xBF);
    code = (code << 6) | (c & 0x3Fu);
  }
  if (!valid) {
    ++i;
    return {b, true};
  }
  i += length;
  return {code, false};
}

void AppendUtf8(std::string& out, Unit u) {
  const char32_t c = u.code;
  if (u.byte || c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int CombiningClass(Unit u) {
  if (u.byte) return 0;
  for (const folding::MarkClass& m : folding::MarkClasses) {
    if (m.mark == u.code) return m.combiningClass;
  }
  return 0;
}

// Appends one character of a folded form to `out`: a combining mark goes
// before the marks of a higher class that end `out`, and joins the kana
// before it when NFC would.
void Put(std::vector<Unit>& out, Unit u) {
  const int cc = CombiningClass(u);
  std::size_t at = out.size();
  if (cc != 0) {
    while (at > 0 && CombiningClass(out[at - 1]) > cc) --at;
    if (at > 0 && !out[at - 1].byte) {
      for (const folding::Join& j : folding::Joins) {
        if (j.base == out[at - 1].code && j.mark == u.code) {
          out[at - 1].code = j.joined;
          return;
        }
      }
    }
  }
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), u);
}

}  // namespace

std::string FoldName(std::string_view text) {
  std::vector<Unit> folded;
  for (std::size_t i = 0; i < text.size();) {
    const Unit u = NextUnit(text, i);
    const auto* fold =
        u.byte ? std::end(folding::Folds)
               : std::lower_bound(std::begin(folding::Folds),
                                  std::end(folding::Folds), u.code,
                                  [](const folding::Fold& f, char32_t c) {
                                    return f.from < c;
                                  });
    if (fold == std::end(folding::Folds) || fold->from != u.code) {
      Put(folded, u);
      continue;
    }
    std::string_view to(fold->to);
    for (std::size_t k = 0; k < to.size();) Put(folded, NextUnit(to, k));
  }
  std::string out;
  out.reserve(text.size());
  for (const Unit& u : folded) AppendUtf8(out, u);
  return out;
}

}  // namespace trkexport
