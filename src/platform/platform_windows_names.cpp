// Windows names: how a path of the list files and a track file's name are
// opened and shown. Names stay in the list files' own form (backslashes,
// drive letters), in code page 932.
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_windows.h"
#include "platform/windows_names.h"

namespace platform {
namespace windows {

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(ShiftJis, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(ShiftJis, 0, wide.data(), static_cast<int>(wide.size()),
                        out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::string NarrowUtf8(const wchar_t* wide, std::size_t size) {
  if (size == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), nullptr,
                              0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring OpenPath(const std::wstring& wide) {
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  // wchar_t is UTF-16 on Windows: the copies keep every unit.
  std::u16string extended =
      ExtendedLengthPath(std::u16string(full.begin(), full.end()));
  return std::wstring(extended.begin(), extended.end());
}

}  // namespace windows

std::string NativeInputPath(std::string_view listPath) {
  return std::string(listPath);
}

std::optional<std::string> NativeTrackFileName(std::string_view name) {
  std::string kept(name);
  std::size_t alone = cp932::LeadByteLeftAlone(name, ".trk");
  if (alone != std::string::npos) kept.erase(alone, 1);
  if (!cp932::ToUtf16(kept)) return std::nullopt;
  return kept;
}

bool IsPlainFileName(std::string_view name) {
  return windows::IsPlainFileName(name);
}

std::string FullPathName(std::string_view name) {
  // The working folder joined with the name as it was given, not the
  // system's completion of it: that maps "NUL.trk" to "\\.\NUL" and cannot
  // take a name that is no code page 932 text.
  std::wstring folder;
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n > 0) {
    folder.resize(n);
    n = GetCurrentDirectoryW(n, folder.data());
    folder.resize(n < folder.size() ? n : 0);
  }
  std::string bytes = windows::Narrow(folder);
  if (bytes.starts_with("\\\\?\\UNC\\")) {
    bytes.erase(1, 6);  // "\\?\UNC\server" to "\\server"
  } else if (bytes.starts_with("\\\\?\\")) {
    bytes.erase(0, 4);
  }
  return windows::JoinFullPath(bytes, name);
}

}  // namespace platform
