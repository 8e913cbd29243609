// Code page 932 through the system's own conversion, which refuses invalid
// sequences (MB_ERR_INVALID_CHARS).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/cp932.h"

namespace platform::cp932 {
namespace {

constexpr UINT ShiftJis = 932;

bool HasUndefinedByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b)) {
      ++i;
    } else if (IsUndefinedByte(b)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::wstring> ToUtf16(std::string_view text) {
  std::wstring wide;
  if (text.empty()) return wide;
  if (HasUndefinedByte(text)) return std::nullopt;
  int n = MultiByteToWideChar(ShiftJis, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  wide.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(ShiftJis, MB_ERR_INVALID_CHARS, text.data(),
                      static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::optional<std::string> ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::optional<std::wstring> wide = ToUtf16(text);
  if (!wide) return std::nullopt;
  int n = WideCharToMultiByte(CP_UTF8, 0, wide->data(),
                              static_cast<int>(wide->size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide->data(),
                        static_cast<int>(wide->size()), out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

}  // namespace platform::cp932
