// Windows output folders: the lock file that keeps a second run out, and the
// opens with which the journal of a run that did not finish is undone.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_windows.h"
// After windows.h, which it needs.
#include <aclapi.h>

namespace platform {
namespace {

using windows::FromLastError;
using windows::H;
using windows::Handle;

constexpr DWORD ShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte range locked: far beyond the process id the file holds, which
// stays readable (the ranges LockFileEx locks cannot be read by others).
constexpr DWORD LockedOffsetHigh = 1;
// A lock file whose holder is removing it refuses every open for a moment:
// it is tried again for about two seconds.
constexpr int LockAttempts = 100;
constexpr DWORD LockRetryMs = 20;

std::optional<std::wstring> WideName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return cp932::ToUtf16(name);
}

std::optional<std::wstring> WideUtf8(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                              static_cast<int>(name.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                      static_cast<int>(name.size()), wide.data(), n);
  return wide;
}

bool LockRange(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  at.OffsetHigh = LockedOffsetHigh;
  return LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

std::uint64_t HolderOf(HANDLE h) {
  char text[32];
  DWORD got = 0;
  OVERLAPPED at{};
  if (!ReadFile(h, text, sizeof text, &got, &at) || got == 0) return 0;
  std::uint64_t pid = 0;
  DWORD i = 0;
  for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0 || (i < got && text[i] != '\n')) return 0;
  return pid;
}

// True when the file open on `h` is a reparse point (a link), or is marked
// for deletion.
bool IsReparsePoint(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool DeletePending(HANDLE h) {
  FILE_STANDARD_INFO standard{};
  return GetFileInformationByHandleEx(h, FileStandardInfo, &standard,
                                      sizeof standard) &&
         standard.DeletePending;
}

}  // namespace

FolderLock TakeFolderLock(std::string_view name) {
  FolderLock lock;
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) {
    lock.error = SystemError::BadName;
    return lock;
  }
  const std::wstring path = windows::OpenPath(*wide);
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           ShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      // A lock file being removed refuses access until its last handle
      // closes; a folder that refuses the file has none at that name.
      if (e == ERROR_ACCESS_DENIED &&
          GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
          attempt + 1 < LockAttempts) {
        Sleep(LockRetryMs);
        continue;
      }
      lock.error = FromLastError(e);
      return lock;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    if (GetFileType(h) != FILE_TYPE_DISK || IsReparsePoint(h)) {
      CloseHandle(h);
      lock.error = SystemError::Other;
      return lock;
    }
    if (!LockRange(h, LOCKFILE_EXCLUSIVE_LOCK)) {
      DWORD e = GetLastError();
      if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
        if (DeletePending(h)) {
          CloseHandle(h);
          Sleep(LockRetryMs);
          continue;
        }
        lock.outcome = LockOutcome::Held;
        lock.holder = HolderOf(h);
        CloseHandle(h);
        return lock;
      }
      lock.error = FromLastError(e);
      if (created) {
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
      }
      CloseHandle(h);
      return lock;
    }
    // Taken from a run that was removing it: the name is free again soon.
    if (DeletePending(h)) {
      CloseHandle(h);
      Sleep(LockRetryMs);
      continue;
    }
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    FILE_END_OF_FILE_INFO end{};
    DWORD wrote = 0;
    OVERLAPPED at{};
    if (SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) {
      (void)WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &wrote,
                      &at);
    }
    lock.outcome = LockOutcome::Taken;
    lock.file = Handle(h);
    lock.error = SystemError::None;
    return lock;
  }
  lock.error = SystemError::Other;
  return lock;
}

SystemError ReleaseFolderLock(std::string_view, FileHandle file) {
  // Marked for deletion while still locked; it goes with its last handle.
  FILE_DISPOSITION_INFO gone{TRUE};
  SystemError result = SetFileInformationByHandle(H(file), FileDispositionInfo,
                                                  &gone, sizeof gone)
                           ? SystemError::None
                           : FromLastError(GetLastError());
  CloseHandle(H(file));
  return result;
}

bool FolderLockHeld(std::string_view utf8Name) {
  std::optional<std::wstring> wide = WideUtf8(utf8Name);
  if (!wide) return false;
  HANDLE h = CreateFileW(
      wide->c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool held = false;
  if (LockRange(h, 0)) {
    OVERLAPPED at{};
    at.OffsetHigh = LockedOffsetHigh;
    UnlockFileEx(h, 0, 1, 0, &at);
  } else {
    held = GetLastError() == ERROR_LOCK_VIOLATION;
  }
  CloseHandle(h);
  return held;
}

PlainFileOpen OpenPlainFile(std::string_view name, bool forWriting) {
  PlainFileOpen r;
  r.result.mode = forWriting ? AccessMode::ReadWrite : AccessMode::ReadOnly;
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) {
    r.result.error = SystemError::BadName;
    return r;
  }
  HANDLE h = CreateFileW(
      windows::OpenPath(*wide).c_str(),
      (forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ) | READ_CONTROL,
      ShareAll, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.result.error = FromLastError(GetLastError());
    return r;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    r.link = GetFileType(h) == FILE_TYPE_DISK &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    r.regular = r.link;
    r.result.error = SystemError::Other;
    CloseHandle(h);
    return r;
  }
  r.result.file = Handle(h);
  return r;
}

bool OwnedByProcessUser(FileHandle file, bool& owned) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(H(file), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                      &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  HANDLE token = nullptr;
  bool known = false;
  owned = false;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // The user, or the owner the user's files get (an administrator's
    // files belong to the Administrators group).
    for (TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
      alignas(8) unsigned char buffer[256];
      DWORD size = 0;
      if (!GetTokenInformation(token, what, buffer, sizeof buffer, &size)) {
        continue;
      }
      known = true;
      PSID sid = what == TokenUser
                     ? reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid
                     : reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner;
      if (EqualSid(sid, owner)) owned = true;
    }
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return known;
}

}  // namespace platform
