// Windows files: opens, reads, writes, removals, stamps and the standard
// handles. Every name is converted from code page 932 (Shift-JIS) to UTF-16
// (cp932.h) and opened with the wide API, so a name whose second byte is 0x5C
// works whatever the system's code page. Standard input and output are used
// through their handles as bytes; the program writes its own CR LF.
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "platform/platform_windows.h"

namespace platform {
namespace windows {
namespace {

SystemError::Kind KindOfError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return SystemError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return SystemError::AccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return SystemError::AlreadyExists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return SystemError::BadName;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
      return SystemError::NoDevice;
    case ERROR_OPERATION_ABORTED:
      return SystemError::Interrupted;
    default:
      return SystemError::Other;
  }
}

}  // namespace

SystemError FromLastError(DWORD e) {
  return SystemError(KindOfError(e), static_cast<std::uint32_t>(e));
}

bool RemoveThroughHandle(HANDLE h) {
  // FileDispositionInfoEx and its flags (Windows 10 1607 and later), which
  // the headers show only to programs that need that version.
  constexpr auto DispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  constexpr DWORD DeleteFlag = 0x1;
  constexpr DWORD PosixSemanticsFlag = 0x2;
  DWORD posix = DeleteFlag | PosixSemanticsFlag;
  if (SetFileInformationByHandle(h, DispositionEx, &posix, sizeof posix)) {
    return true;
  }
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &gone,
                                    sizeof gone) != 0;
}

}  // namespace windows

namespace {

using windows::FromLastError;
using windows::H;
using windows::Handle;

constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Output files may be held open for long: other programs may still read,
// rename or delete them meanwhile.
constexpr DWORD ShareAll = ShareReadWrite | FILE_SHARE_DELETE;

// The UTF-16 name the system is given; nothing for a name holding a NUL byte
// or one that is not code page 932 text.
std::optional<std::wstring> WideName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return cp932::ToUtf16(name);
}

// `diskOnly`: a handle that is no disk file (a device such as NUL, CON or a
// serial port, a pipe) is closed and the name refused as no file name.
OpenResult OpenNamed(std::string_view name, DWORD access, DWORD disposition,
                     AccessMode mode, bool diskOnly,
                     DWORD share = ShareReadWrite) {
  OpenResult r;
  r.mode = mode;
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) {
    r.error = SystemError::BadName;
    return r;
  }
  HANDLE h = CreateFileW(windows::OpenPath(*wide).c_str(), access, share,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = FromLastError(GetLastError());
  } else if (diskOnly && GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    r.error = SystemError::BadName;
  } else {
    r.file = Handle(h);
  }
  return r;
}

}  // namespace

std::string ErrorMessage(SystemError error, TextEncoding encoding) {
  if (error.code == 0) return {};
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(error.code), 0,
                           reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) {
    return "system error " + std::to_string(error.code);
  }
  // The system's text ends with a period and a line end.
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' ||
                   text[n - 1] == L'.' || text[n - 1] == L' ')) {
    --n;
  }
  std::string out = encoding == TextEncoding::Utf8
                        ? windows::NarrowUtf8(text, n)
                        : windows::Narrow(std::wstring(text, n));
  LocalFree(text);
  return out;
}

OpenResult OpenInputByCp932Name(std::string_view name) {
  // OPEN_EXISTING: an input file is never created.
  return OpenNamed(name, GENERIC_READ, OPEN_EXISTING, AccessMode::ReadOnly,
                   /*diskOnly=*/false);
}

OpenResult OpenExistingInputFile(std::string_view name) {
  OpenResult r = OpenNamed(name, GENERIC_READ, OPEN_EXISTING,
                           AccessMode::ReadOnly, /*diskOnly=*/false);
  if (r.error == SystemError::None &&
      GetFileType(H(r.file)) != FILE_TYPE_DISK) {
    CloseHandle(H(r.file));
    r = OpenResult{};
    r.error = SystemError::Other;
  }
  return r;
}

OpenResult OpenExistingFile(std::string_view name) {
  // Track files: a device is never taken for one.
  OpenResult r = OpenNamed(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                           AccessMode::ReadWrite, /*diskOnly=*/true, ShareAll);
  if (r.error == SystemError::AccessDenied) {
    const SystemError readWriteRefused = r.error;
    r = OpenNamed(name, GENERIC_READ, OPEN_EXISTING, AccessMode::ReadOnly,
                  /*diskOnly=*/true, ShareAll);
    if (r.error == SystemError::None) r.writeRefused = readWriteRefused;
    if (r.error == SystemError::AccessDenied) {
      r = OpenNamed(name, GENERIC_WRITE, OPEN_EXISTING, AccessMode::WriteOnly,
                    /*diskOnly=*/true, ShareAll);
    }
  }
  return r;
}

OpenResult CreateNewFile(std::string_view name) {
  return OpenNamed(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                   AccessMode::ReadWrite, /*diskOnly=*/true, ShareAll);
}

TransferResult ReadSome(FileHandle file, char* buffer, std::size_t capacity) {
  HANDLE h = H(file);
  DWORD want =
      capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
  if (windows::ReadsInterruptibly(h)) {
    return windows::ReadInterruptibly(h, buffer, want);
  }
  DWORD got = 0;
  if (!ReadFile(h, buffer, want, &got, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) {
      return {0, SystemError::None};
    }
    return {0, FromLastError(e)};
  }
  return {got, SystemError::None};
}

TransferResult WriteAll(FileHandle file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t left = size - done;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD wrote = 0;
    if (!WriteFile(H(file), bytes + done, chunk, &wrote, nullptr)) {
      return {done, FromLastError(GetLastError())};
    }
    if (wrote == 0) return {done, SystemError::Other};
    done += wrote;
  }
  return {done, SystemError::None};
}

TransferResult AppendAll(FileHandle file, const char* bytes, std::size_t size) {
  // The offset 0xFFFFFFFF:0xFFFFFFFF writes at the end of file, as a handle
  // with append access only would; the handle keeps its write access, which
  // cutting the file back needs.
  std::size_t done = 0;
  while (done < size) {
    std::size_t left = size - done;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD wrote = 0;
    if (!WriteFile(H(file), bytes + done, chunk, &wrote, &atEnd)) {
      return {done, FromLastError(GetLastError())};
    }
    if (wrote == 0) return {done, SystemError::Other};
    done += wrote;
  }
  return {done, SystemError::None};
}

SystemError SeekToStart(FileHandle file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(H(file), zero, nullptr, FILE_BEGIN)
             ? SystemError::None
             : FromLastError(GetLastError());
}

SystemError SeekToEnd(FileHandle file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(H(file), zero, nullptr, FILE_END)
             ? SystemError::None
             : FromLastError(GetLastError());
}

SystemError SeekTo(FileHandle file, std::uint64_t offset) {
  if (offset >
      static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return FromLastError(ERROR_NEGATIVE_SEEK);
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(H(file), at, nullptr, FILE_BEGIN)
             ? SystemError::None
             : FromLastError(GetLastError());
}

SystemError CloseFile(FileHandle file) {
  return CloseHandle(H(file)) ? SystemError::None
                              : FromLastError(GetLastError());
}

SystemError TruncateFile(FileHandle file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(H(file), FileEndOfFileInfo, &end,
                                    sizeof end)
             ? SystemError::None
             : FromLastError(GetLastError());
}

SystemError RemoveByCp932Name(std::string_view name) {
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) return SystemError::BadName;
  // The extended-length form, as the opens take it: a name past MAX_PATH
  // characters goes too. A link goes itself, never what it names.
  HANDLE h = CreateFileW(windows::OpenPath(*wide).c_str(), DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromLastError(GetLastError());
  const SystemError result = windows::RemoveThroughHandle(h)
                                 ? SystemError::None
                                 : FromLastError(GetLastError());
  CloseHandle(h);
  return result;
}

bool EnvironmentValue(std::string_view name, std::string& value) {
  std::string z(name);
  DWORD n = GetEnvironmentVariableA(z.c_str(), nullptr, 0);
  if (n == 0) return false;
  std::string v(n, '\0');
  DWORD got = GetEnvironmentVariableA(z.c_str(), v.data(), n);
  if (got >= n) return false;
  v.resize(got);
  value = v;
  return true;
}

std::size_t RaiseOpenFileLimit() {
  // Nothing to raise: handles are not counted against a limit of files, and
  // have no per-process limit worth the name.
  return 1 << 20;
}

void ReserveOpenFiles(std::size_t) {
  // The handle table grows without making the process's threads wait.
}

bool StampOf(FileHandle file, FileStamp& stamp, SystemError* why) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(H(file), &info)) {
    if (why != nullptr) *why = FromLastError(GetLastError());
    return false;
  }
  // A file deleted while held open is only marked for deletion.
  FILE_STANDARD_INFO standard{};
  bool deleted = GetFileInformationByHandleEx(H(file), FileStandardInfo,
                                              &standard, sizeof standard) &&
                 standard.DeletePending;
  stamp.links = deleted ? 0 : info.nNumberOfLinks;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
               info.nFileSizeLow;
  stamp.modifiedNs = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool SizeOf(FileHandle file, FileSize& size) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(H(file), FileStandardInfo, &standard,
                                    sizeof standard)) {
    return false;
  }
  size.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  // A file deleted while held open is only marked for deletion.
  size.links = standard.DeletePending ? 0 : standard.NumberOfLinks;
  return true;
}

void OpenClosedStandardStreams() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const bool input = which == STD_INPUT_HANDLE;
    h = CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) SetStdHandle(which, h);
  }
}

FileHandle StandardInput() { return Handle(GetStdHandle(STD_INPUT_HANDLE)); }
FileHandle StandardOutput() { return Handle(GetStdHandle(STD_OUTPUT_HANDLE)); }
FileHandle StandardError() { return Handle(GetStdHandle(STD_ERROR_HANDLE)); }

}  // namespace platform
