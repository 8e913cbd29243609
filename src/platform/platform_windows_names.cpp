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

namespace {

// The run's folder as a full path; empty while relative names are the
// working folder's. Set before the run reads or writes a file, read only
// afterwards, by any thread.
std::wstring& RunFolder() {
  static std::wstring folder;
  return folder;
}

// The folder the system keeps for `drive` apart from the working folder.
std::u16string KeptDriveFolder(char16_t drive) {
  const wchar_t name[] = {L'=', static_cast<wchar_t>(drive), L':', L'\0'};
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  if (n >= value.size()) return {};
  return std::u16string(value.begin(), value.begin() + n);
}

// The system's full path of `wide` (its working folder applied); nothing
// when it gives none.
std::optional<std::wstring> SystemFullPath(const std::wstring& wide) {
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::nullopt;
  full.resize(n);
  return full;
}

}  // namespace

void SetRunFolder(std::wstring folder) {
  // As the system shows a working folder: without the extended-length
  // prefix, no separator at its end but a drive root's.
  if (folder.starts_with(L"\\\\?\\UNC\\")) {
    folder.erase(1, 6);  // "\\?\UNC\srv" to "\\srv"
  } else if (folder.starts_with(L"\\\\?\\")) {
    folder.erase(0, 4);
  }
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  RunFolder() = std::move(folder);
}

std::wstring OpenPath(const std::wstring& name) {
  std::optional<std::wstring> full = SystemFullPath(name);
  // A name the system maps to a device ("NUL", "COM1") is one whatever the
  // folder.
  if (full && !full->starts_with(L"\\\\.\\") && !RunFolder().empty()) {
    // wchar_t is UTF-16 on Windows: the copies keep every unit. The name
    // read against the run's folder is a full path, which the system
    // completes without its working folder.
    std::u16string joined =
        FullPathIn(std::u16string(RunFolder().begin(), RunFolder().end()),
                   std::u16string(name.begin(), name.end()), KeptDriveFolder);
    full = SystemFullPath(std::wstring(joined.begin(), joined.end()));
  }
  if (!full) return name;
  std::u16string extended =
      ExtendedLengthPath(std::u16string(full->begin(), full->end()));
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
  std::wstring folder = windows::RunFolder();
  DWORD n = folder.empty() ? GetCurrentDirectoryW(0, nullptr) : 0;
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
