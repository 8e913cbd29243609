// Windows files named in UTF-8: trkexport's inputs and outputs, its
// arguments and its messages. The system gets every name as UTF-16.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_windows.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {
namespace {

using windows::FromLastError;
using windows::H;
using windows::Handle;
using windows::NarrowUtf8;

bool WidenUtf8(std::string_view name, std::wstring& wide) {
  wide.clear();
  if (name.empty()) return true;
  if (name.find('\0') != std::string_view::npos) return false;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                              static_cast<int>(name.size()), nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                      static_cast<int>(name.size()), wide.data(), n);
  return true;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(NarrowUtf8(wide[i], wcslen(wide[i])));
  }
  LocalFree(wide);
  return arguments;
}

bool IsSystemHelpRequest(std::string_view argument) { return argument == "/?"; }

SystemError EnterFolder(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) return SystemError::BadName;
  // The working folder stays where the program was started: the system
  // keeps it below MAX_PATH characters. The folder's full path stands for
  // it in every name opened from now on. It is opened as the system opens a
  // folder it enters: one that may not be passed through is refused alike.
  const std::wstring path = windows::OpenPath(wide);
  HANDLE h =
      CreateFileW(path.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromLastError(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool folder = GetFileInformationByHandle(h, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(h);
  if (!folder) return SystemError::Other;
  windows::SetRunFolder(path);
  return SystemError::None;
}

std::optional<std::string> FullFolderName(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) return std::nullopt;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::nullopt;
  full.resize(n);
  // Track file names are code page 932 bytes joined to this folder: a
  // character the code page lacks would name another folder.
  if (full.back() != L'\\') full += L'\\';
  BOOL defaulted = FALSE;
  int size = WideCharToMultiByte(windows::ShiftJis, WC_NO_BEST_FIT_CHARS,
                                 full.data(), static_cast<int>(full.size()),
                                 nullptr, 0, nullptr, &defaulted);
  if (size <= 0 || defaulted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(windows::ShiftJis, WC_NO_BEST_FIT_CHARS, full.data(),
                      static_cast<int>(full.size()), bytes.data(), size,
                      nullptr, &defaulted);
  if (defaulted) return std::nullopt;
  return bytes;
}

PathKind KindOfPath(std::string_view name, SystemError& error) {
  error = SystemError::None;
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) {
    error = SystemError::BadName;
    return PathKind::Missing;
  }
  // In the extended-length form: a folder of MAX_PATH characters or more is
  // one too.
  DWORD attributes = GetFileAttributesW(windows::OpenPath(wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = FromLastError(GetLastError());
    return PathKind::Missing;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
  return PathKind::File;
}

SystemError ListFolderFiles(std::string_view folder,
                            std::vector<std::string>& names) {
  std::wstring wide;
  if (!WidenUtf8(folder, wide)) return SystemError::BadName;
  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') {
    wide += L'\\';
  }
  wide += L'*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? SystemError::None : FromLastError(e);
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    names.push_back(NarrowUtf8(found.cFileName, wcslen(found.cFileName)));
  } while (FindNextFileW(h, &found));
  DWORD e = GetLastError();
  FindClose(h);
  return e == ERROR_NO_MORE_FILES ? SystemError::None : FromLastError(e);
}

OpenResult OpenInputByUtf8Name(std::string_view name) {
  OpenResult r;
  r.mode = AccessMode::ReadOnly;
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) {
    r.error = SystemError::BadName;
    return r;
  }
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = FromLastError(GetLastError());
  } else {
    r.file = Handle(h);
  }
  return r;
}

OpenResult CreateTemporaryFileFor(std::string_view target,
                                  std::string& temporaryName) {
  OpenResult r;
  r.mode = AccessMode::ReadWrite;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(target) + ".tmp" +
                    std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(counter++);
    std::wstring wide;
    if (!WidenUtf8(temporaryName, wide)) {
      r.error = SystemError::BadName;
      break;
    }
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      r.file = Handle(h);
      r.error = SystemError::None;
      return r;
    }
    r.error = FromLastError(GetLastError());
    if (r.error != SystemError::AlreadyExists) break;
  }
  temporaryName.clear();
  return r;
}

SystemError SyncFile(FileHandle file) {
  if (GetFileType(H(file)) != FILE_TYPE_DISK) return SystemError::None;
  return FlushFileBuffers(H(file)) ? SystemError::None
                                   : FromLastError(GetLastError());
}

SystemError RenameReplacing(std::string_view from, std::string_view to) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (!WidenUtf8(from, wideFrom) || !WidenUtf8(to, wideTo)) {
    return SystemError::BadName;
  }
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? SystemError::None
             : FromLastError(GetLastError());
}

SystemError RemoveByUtf8Name(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide)) return SystemError::BadName;
  return DeleteFileW(wide.c_str()) ? SystemError::None
                                   : FromLastError(GetLastError());
}

SystemError CreateTemporaryFolderFor(std::string_view target,
                                     std::string& temporaryName) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(target) + ".tmp" +
                    std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(counter++);
    std::wstring wide;
    if (!WidenUtf8(temporaryName, wide)) break;
    if (CreateDirectoryW(windows::OpenPath(wide).c_str(), nullptr)) {
      return SystemError::None;
    }
    SystemError refused = FromLastError(GetLastError());
    if (refused != SystemError::AlreadyExists) {
      temporaryName.clear();
      return refused;
    }
  }
  temporaryName.clear();
  return SystemError::BadName;
}

SystemError CreateFolderByUtf8Name(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) return SystemError::BadName;
  return CreateDirectoryW(windows::OpenPath(wide).c_str(), nullptr)
             ? SystemError::None
             : FromLastError(GetLastError());
}

OpenResult CreateFileByUtf8Name(std::string_view name) {
  OpenResult r;
  r.mode = AccessMode::WriteOnly;
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) {
    r.error = SystemError::BadName;
    return r;
  }
  HANDLE h = CreateFileW(windows::OpenPath(wide).c_str(), GENERIC_WRITE, 0,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = FromLastError(GetLastError());
  } else if (GetFileType(h) != FILE_TYPE_DISK) {
    // A device name ("NUL", "CON") opens the device, not a new file.
    CloseHandle(h);
    r.error = SystemError::BadName;
  } else {
    r.file = Handle(h);
  }
  return r;
}

SystemError RenameFolder(std::string_view from, std::string_view to) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (!WidenUtf8(from, wideFrom) || !WidenUtf8(to, wideTo) ||
      wideFrom.empty() || wideTo.empty()) {
    return SystemError::BadName;
  }
  // Without MOVEFILE_REPLACE_EXISTING: nothing of that name is replaced.
  return MoveFileExW(windows::OpenPath(wideFrom).c_str(),
                     windows::OpenPath(wideTo).c_str(), 0)
             ? SystemError::None
             : FromLastError(GetLastError());
}

namespace {

// RemoveFolderTree on the full path `folder` in its open form.
SystemError RemoveFullFolderTree(const std::wstring& folder) {
  const std::wstring prefix = folder + L'\\';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW((prefix + L'*').c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  SystemError first = SystemError::None;
  if (h != INVALID_HANDLE_VALUE) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    do {
      std::wstring entry = found.cFileName;
      if (entry != L"." && entry != L"..") {
        entries.emplace_back(entry, found.dwFileAttributes);
      }
    } while (FindNextFileW(h, &found));
    FindClose(h);
    for (const auto& [entry, attributes] : entries) {
      const std::wstring child = prefix + entry;
      SystemError refused = SystemError::None;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        refused = RemoveFullFolderTree(child);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link to a folder goes; what it leads to stays.
        if (!RemoveDirectoryW(child.c_str())) {
          refused = FromLastError(GetLastError());
        }
      } else if (!DeleteFileW(child.c_str())) {
        refused = FromLastError(GetLastError());
      }
      if (first == SystemError::None) first = refused;
    }
  }
  if (!RemoveDirectoryW(folder.c_str()) && first == SystemError::None) {
    first = FromLastError(GetLastError());
  }
  return first;
}

}  // namespace

SystemError RemoveFolderTree(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) return SystemError::BadName;
  std::wstring folder = windows::OpenPath(wide);
  // The full path of a folder other than a drive's root ends in no
  // separator; a root is no folder to remove.
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty() || folder.back() == L':') return SystemError::BadName;
  return RemoveFullFolderTree(folder);
}

SystemError WriteErrorText(std::string_view text) {
  return WriteMessageText(StandardError(), text);
}

SystemError WriteMessageText(FileHandle stream, std::string_view text) {
  HANDLE h = H(stream);
  DWORD mode;
  std::wstring wide;
  if (!WidenUtf8(text, wide)) {
    return WriteAll(Handle(h), text.data(), text.size()).error;
  }
  if (GetConsoleMode(h, &mode)) {
    DWORD wrote = 0;
    return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                         &wrote, nullptr)
               ? SystemError::None
               : FromLastError(GetLastError());
  }
  // A file or a pipe gets code page 932, as road2trk's console text is.
  const std::string bytes = windows::Narrow(wide);
  return WriteAll(Handle(h), bytes.data(), bytes.size()).error;
}

}  // namespace platform
