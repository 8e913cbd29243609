#include "export/road_name.h"

#include "platform/cp932.h"

namespace trkexport {
namespace {

constexpr std::string_view Replacement = "\uFFFD";

#ifdef _WIN32
constexpr std::string_view Separators = "/\\";
bool SameLetter(char a, char b) {
  auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return lower(a) == lower(b);
}
#else
constexpr std::string_view Separators = "/";
bool SameLetter(char a, char b) { return a == b; }
#endif

std::string_view LastPart(std::string_view path) {
  std::size_t cut = path.find_last_of(Separators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong form
      if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if (c < 0x80 || c > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

bool HasTrackExtension(std::string_view fileName) {
  constexpr std::string_view Extension = ".trk";
  std::string_view name = LastPart(fileName);
  if (name.size() < Extension.size()) return false;
  std::string_view tail = name.substr(name.size() - Extension.size());
  for (std::size_t i = 0; i < Extension.size(); ++i) {
    if (!SameLetter(tail[i], Extension[i])) return false;
  }
  return true;
}

std::string RoadNameOfFile(std::string_view path) {
  std::string_view stem = LastPart(path);
  if (HasTrackExtension(stem)) stem.remove_suffix(4);
  if (IsUtf8(stem)) return std::string(stem);
  return platform::cp932::ToUtf8Lossy(stem, Replacement);
}

std::string TitleText(std::string_view titleBytes) {
  return platform::cp932::ToUtf8Lossy(titleBytes, Replacement);
}

}  // namespace trkexport
