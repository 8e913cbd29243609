// Windows output folders: the lock file that keeps a second run out, and the
// opens with which the journal of a run that did not finish is undone.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_windows.h"
#include "platform/windows_names.h"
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
// A lock file whose holder is removing it refuses every open for a moment,
// and one another program holds open without sharing refuses it while that
// program holds it: each is tried again for about two seconds.
constexpr int LockAttempts = 100;
constexpr DWORD LockRetryMs = 20;
// A lock found held is tried again for some 100 ms: a look that holds it a
// moment (trkexport's) is waited out.
constexpr int HeldAttempts = 5;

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

// True when the process `pid` is running.
bool Running(std::uint64_t pid) {
  if (pid == 0 || pid > 0xFFFFFFFFu) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  CloseHandle(process);
  return true;
}

// The id of the process the lock file names, 0 when it names none or that
// process is not running.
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
  return Running(pid) ? pid : 0;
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

// Removes the journal open on `h` (with DELETE access). Where its name
// cannot go at once (another program holds the file open, sharing it, on a
// system or file system without POSIX removal), the file is first given a
// name of its own that no track file can take, so that the journal's name
// is free for the next run's at once; the file goes with its last handle.
bool RemoveJournalThroughHandle(HANDLE h) {
  constexpr auto DispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  DWORD posix = 0x1 | 0x2;  // delete, POSIX semantics
  if (SetFileInformationByHandle(h, DispositionEx, &posix, sizeof posix)) {
    return true;
  }
  const std::wstring aside = L"road2trk." +
                             std::to_wstring(GetCurrentProcessId()) + L"." +
                             std::to_wstring(GetTickCount64()) + L".gone";
  std::wstring room(
      sizeof(FILE_RENAME_INFO) / sizeof(wchar_t) + aside.size() + 1, L'\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(aside.size() * sizeof(wchar_t));
  aside.copy(rename->FileName, aside.size());
  (void)SetFileInformationByHandle(
      h, FileRenameInfo, rename,
      static_cast<DWORD>(sizeof(FILE_RENAME_INFO) +
                         aside.size() * sizeof(wchar_t)));
  return windows::RemoveThroughHandle(h);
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
  int heldTries = 0;
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    // The name is looked at before anything is opened there.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      lock.outcome = LockOutcome::NotAFile;
      lock.standing = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                          ? StandingKind::Link
                          : StandingKind::Folder;
      return lock;
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           ShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      const bool there =
          GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      // A lock file being removed refuses access until its last handle
      // closes; one another program holds without sharing refuses it while
      // held; a folder that refuses the file has none at that name.
      if ((e == ERROR_SHARING_VIOLATION ||
           (e == ERROR_ACCESS_DENIED && there)) &&
          attempt + 1 < LockAttempts) {
        Sleep(LockRetryMs);
        continue;
      }
      lock.error = FromLastError(e);
      lock.outcome = e == ERROR_SHARING_VIOLATION ? LockOutcome::HeldByProgram
                     : there                      ? LockOutcome::Unprotected
                                                  : LockOutcome::Refused;
      return lock;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    if (GetFileType(h) != FILE_TYPE_DISK || IsReparsePoint(h)) {
      lock.outcome = LockOutcome::NotAFile;
      lock.standing =
          IsReparsePoint(h) ? StandingKind::Link : StandingKind::Device;
      CloseHandle(h);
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
        if (++heldTries < HeldAttempts) {
          CloseHandle(h);
          Sleep(LockRetryMs);
          --attempt;
          continue;
        }
        lock.outcome = LockOutcome::Held;
        lock.holder = HolderOf(h);
        CloseHandle(h);
        return lock;
      }
      lock.outcome = LockOutcome::Unprotected;
      lock.error = FromLastError(e);
      if (created) (void)windows::RemoveThroughHandle(h);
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
    lock.created = created;
    lock.writable = true;
    lock.error = SystemError::None;
    return lock;
  }
  lock.outcome = LockOutcome::Unprotected;
  lock.error = SystemError::Other;
  return lock;
}

SystemError ReleaseFolderLock(std::string_view, const FolderLock& lock) {
  // Marked for deletion while still locked; it goes with its last handle.
  SystemError result = SystemError::None;
  if (lock.writable) {
    if (!windows::RemoveThroughHandle(H(lock.file))) {
      result = FromLastError(GetLastError());
    }
  }
  CloseHandle(H(lock.file));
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
  // A volume without access lists (FAT, exFAT) keeps no owner to check.
  DWORD flags = 0;
  if (GetVolumeInformationByHandleW(H(file), nullptr, 0, nullptr, nullptr,
                                    &flags, nullptr, 0) &&
      !windows::VolumeKeepsOwners(flags)) {
    owned = true;
    return true;
  }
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

bool HeldByAnotherProgram(SystemError error) {
  return error.code == ERROR_SHARING_VIOLATION ||
         error.code == ERROR_LOCK_VIOLATION;
}

OpenResult CreateJournalFile(std::string_view name) {
  OpenResult r;
  r.mode = AccessMode::ReadWrite;
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) {
    r.error = SystemError::BadName;
    return r;
  }
  // With the right to delete it, so that it goes through its own handle.
  HANDLE h = CreateFileW(windows::OpenPath(*wide).c_str(),
                         GENERIC_READ | GENERIC_WRITE | DELETE, ShareAll,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = FromLastError(GetLastError());
  } else {
    r.file = Handle(h);
  }
  return r;
}

SystemError RemoveOpenFile(std::string_view, FileHandle file) {
  return RemoveJournalThroughHandle(H(file)) ? SystemError::None
                                             : FromLastError(GetLastError());
}

SystemError RemoveJournalFile(std::string_view name) {
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) return SystemError::BadName;
  HANDLE h =
      CreateFileW(windows::OpenPath(*wide).c_str(), DELETE, ShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromLastError(GetLastError());
  const SystemError result = RemoveJournalThroughHandle(h)
                                 ? SystemError::None
                                 : FromLastError(GetLastError());
  CloseHandle(h);
  return result;
}

void StartWriteback(FileHandle, std::uint64_t, std::uint64_t) {}

SystemError SyncFileData(FileHandle file) {
  return FlushFileBuffers(H(file)) ? SystemError::None
                                   : FromLastError(GetLastError());
}

SystemError SyncFolderEntries(std::string_view) { return SystemError::None; }

bool SyncFileSystemOf(FileHandle, SystemError& error) {
  error = SystemError::None;
  return false;
}

}  // namespace platform
