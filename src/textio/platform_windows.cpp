// Windows implementation of the platform module.
//
// Names stay in the list files' own form (backslashes, drive letters). Every
// name is converted from code page 932 (Shift-JIS) to UTF-16 (cp932.h) and
// opened with the wide API, so a name whose second byte is 0x5C works whatever
// the system's code page. Standard input and output are used through their
// handles as bytes; the program writes its own CR LF.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "textio/cp932.h"
#include "textio/platform.h"

namespace textio::platform {
namespace {

constexpr UINT ShiftJis = 932;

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

SystemError FromLastError(DWORD e) {
  return SystemError(KindOfError(e), static_cast<std::uint32_t>(e));
}

HANDLE H(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }
FileHandle Handle(HANDLE h) {
  return FileHandle{reinterpret_cast<std::intptr_t>(h)};
}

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

// The form in which a name is opened: its full path as the system completes
// it (the working folder, "." and "..", '/', trailing dots and blanks), in the
// extended-length form, so that a path of MAX_PATH characters or more opens
// too. Names the system maps to devices ("\\.\NUL") stay as they are.
std::wstring OpenPath(const std::wstring& wide) {
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  return ExtendedLengthPath(full);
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
  HANDLE h = CreateFileW(OpenPath(*wide).c_str(), access, share, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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

volatile LONG pendingInterrupt = 0;
bool handlersInstalled = false;
UINT savedOutputCodePage = 0;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  LONG event;
  switch (type) {
    case CTRL_C_EVENT:
      event = static_cast<LONG>(Interrupt::ControlC);
      break;
    case CTRL_BREAK_EVENT:
      event = static_cast<LONG>(Interrupt::ControlBreak);
      break;
    default:
      event = static_cast<LONG>(Interrupt::WindowClose);
      break;
  }
  InterlockedCompareExchange(&pendingInterrupt, event, 0);
  if (event == static_cast<LONG>(Interrupt::WindowClose)) {
    // The system ends the process when this returns: give the main thread
    // the time to write the diagnostic and close every file first.
    Sleep(4000);
  }
  return TRUE;
}

// One read of standard input, or of a file that may wait without end (a
// pipe, a FIFO, a device), made on a thread of its own so that the main
// thread can act on an interrupt while the operator has not answered or the
// writer has not written (such a read cannot be interrupted from outside).
struct InputRead {
  HANDLE input = nullptr;
  DWORD want = 0;
  DWORD got = 0;
  DWORD error = 0;
  char bytes[64 * 1024];
};

DWORD WINAPI ReadInputThread(LPVOID param) {
  auto* read = static_cast<InputRead*>(param);
  if (!ReadFile(read->input, read->bytes, read->want, &read->got, nullptr)) {
    read->error = GetLastError();
  }
  return 0;
}

TransferResult ReadInterruptibly(HANDLE h, char* buffer, DWORD want) {
  auto* read = new InputRead;
  read->input = h;
  read->want =
      want < sizeof read->bytes ? want : static_cast<DWORD>(sizeof read->bytes);
  HANDLE thread = CreateThread(nullptr, 0, ReadInputThread, read, 0, nullptr);
  if (thread == nullptr) {
    delete read;
    return {0, SystemError::Other};
  }
  while (WaitForSingleObject(thread, 20) == WAIT_TIMEOUT) {
    if (pendingInterrupt != 0) {
      // The read stays pending on its own buffer; the run is ending.
      CloseHandle(thread);
      return {0, SystemError::Interrupted};
    }
  }
  CloseHandle(thread);
  TransferResult r{read->got, SystemError::None};
  if (read->error == ERROR_BROKEN_PIPE || read->error == ERROR_HANDLE_EOF) {
    r = {0, SystemError::None};
  } else if (read->error != 0) {
    r = {0, FromLastError(read->error)};
  } else {
    std::memcpy(buffer, read->bytes, read->got);
  }
  delete read;
  return r;
}

void RestoreOutputCodePage() {
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

}  // namespace

std::string ErrorMessage(SystemError error) {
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
  std::string out = Narrow(std::wstring(text, n));
  LocalFree(text);
  return out;
}

OpenResult OpenInputFile(std::string_view name) {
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
    r = OpenNamed(name, GENERIC_READ, OPEN_EXISTING, AccessMode::ReadOnly,
                  /*diskOnly=*/true, ShareAll);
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
  if (handlersInstalled && (h == GetStdHandle(STD_INPUT_HANDLE) ||
                            GetFileType(h) != FILE_TYPE_DISK)) {
    return ReadInterruptibly(h, buffer, want);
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

SystemError RemoveFile(std::string_view name) {
  std::optional<std::wstring> wide = WideName(name);
  if (!wide) return SystemError::BadName;
  return DeleteFileW(wide->c_str()) ? SystemError::None
                                    : FromLastError(GetLastError());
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

std::size_t OpenFileLimit() {
  // Handles have no per-process limit worth the name.
  return 1 << 20;
}

bool StampOf(FileHandle file, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(H(file), &info)) return false;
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

FileHandle StandardInput() { return Handle(GetStdHandle(STD_INPUT_HANDLE)); }
FileHandle StandardOutput() { return Handle(GetStdHandle(STD_OUTPUT_HANDLE)); }
FileHandle StandardError() { return Handle(GetStdHandle(STD_ERROR_HANDLE)); }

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

bool ConsoleTakesUtf8() { return false; }

bool IsPlainFileName(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(b)) {
      ++i;  // a trail byte 0x5C is part of a character, no separator
    } else if (b == '/' || b == '\\' || b == ':' || b == 0) {
      // A colon would name a drive ("c:x.trk" lands in drive C's current
      // folder) or a stream of another file.
      return false;
    }
  }
  return !IsDeviceName(name);
}

bool IsDeviceName(std::string_view name) {
  // The system compares the name up to its first dot, without trailing
  // blanks and dots, in any letter case: "nul", "NUL.trk" and "Con .x.trk"
  // all name a device.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
      upper == "CONIN$" || upper == "CONOUT$") {
    return true;
  }
  return upper.size() == 4 &&
         (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

std::string JoinFullPath(std::string_view folder, std::string_view name) {
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  auto isDrive = [](std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  };
  // The path to resolve, and how much of its start is its root ("C:\\",
  // "\\\\server\\share\\"), which ".." never leaves.
  std::string path;
  if (isDrive(name) && name.size() > 2 && isSeparator(name[2])) {
    path = name;  // C:\x
  } else if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
    path = name;  // \\server\share\x
  } else if (!name.empty() && isSeparator(name[0])) {
    // \x: the root of the working folder's drive.
    path = std::string(folder.substr(0, isDrive(folder) ? 2 : 0));
    path += name;
  } else {
    path = folder;
    path += '\\';
    path += name;  // "c:x" too: never a drive's current folder
  }
  std::size_t root = 0;
  if (isDrive(path)) {
    root = 3;
  } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // Server and share: the root ends after the second part.
    root = 2;
    for (int part = 0; part < 2 && root < path.size(); ++part) {
      while (root < path.size() && !isSeparator(path[root])) ++root;
      if (root < path.size()) ++root;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < root && i < path.size(); ++i) {
    out += isSeparator(path[i]) ? '\\' : path[i];
  }
  if (out.size() < root) out += '\\';
  const std::size_t rootSize = out.size();
  bool trailing = false;
  std::size_t i = root;
  while (i < path.size()) {
    // One part, up to a separator that is no Shift-JIS trail byte.
    std::size_t begin = i;
    while (i < path.size() && !isSeparator(path[i])) {
      bool pair = cp932::IsLeadByte(static_cast<unsigned char>(path[i])) &&
                  i + 1 < path.size();
      i += pair ? 2u : 1u;
    }
    std::string_view part(path.data() + begin, i - begin);
    trailing = i < path.size();
    if (trailing) ++i;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      std::size_t cut = out.find_last_of('\\', out.size() - 2);
      out.resize(out.size() > rootSize ? std::max(cut + 1, rootSize)
                                       : rootSize);
      continue;
    }
    out += part;
    out += '\\';
  }
  if (out.size() > rootSize && !trailing) out.pop_back();
  return out;
}

std::wstring ExtendedLengthPath(std::wstring_view fullPath) {
  if (fullPath.starts_with(L"\\\\?\\") || fullPath.starts_with(L"\\\\.\\")) {
    return std::wstring(fullPath);  // extended already, or a device
  }
  if (fullPath.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
  }
  if (fullPath.size() >= 3 && fullPath[1] == L':' && fullPath[2] == L'\\') {
    return L"\\\\?\\" + std::wstring(fullPath);
  }
  return std::wstring(fullPath);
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
  std::string bytes = Narrow(folder);
  if (bytes.starts_with("\\\\?\\UNC\\")) {
    bytes.erase(1, 6);  // "\\?\UNC\server" to "\\server"
  } else if (bytes.starts_with("\\\\?\\")) {
    bytes.erase(0, 4);
  }
  return JoinFullPath(bytes, name);
}

void InstallInterruptHandlers() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  handlersInstalled = true;
  // The dialogue is Shift-JIS: a console showing another code page is
  // switched to 932 for the run and switched back at its end.
  DWORD mode;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (savedOutputCodePage == 0 && GetConsoleMode(out, &mode)) {
    UINT current = GetConsoleOutputCP();
    if (current != ShiftJis && SetConsoleOutputCP(ShiftJis)) {
      savedOutputCodePage = current;
      std::atexit(RestoreOutputCodePage);
    }
  }
}

Interrupt PendingInterrupt() {
  return static_cast<Interrupt>(pendingInterrupt);
}

void DeliverInterrupt(Interrupt event) {
  InterlockedCompareExchange(&pendingInterrupt, static_cast<LONG>(event), 0);
}

void ClearInterrupt() { InterlockedExchange(&pendingInterrupt, 0); }

}  // namespace textio::platform

// ---------------------------------------------------------------------------
// Files named in UTF-8: trkexport's inputs and outputs. The system gets
// every name as UTF-16.
// ---------------------------------------------------------------------------
#include <shellapi.h>

#include <vector>

namespace textio::platform {
namespace {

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

SystemError EnterFolder(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) return SystemError::BadName;
  return SetCurrentDirectoryW(wide.c_str()) ? SystemError::None
                                            : FromLastError(GetLastError());
}

PathKind KindOfPath(std::string_view name, SystemError& error) {
  error = SystemError::None;
  std::wstring wide;
  if (!WidenUtf8(name, wide) || wide.empty()) {
    error = SystemError::BadName;
    return PathKind::Missing;
  }
  DWORD attributes = GetFileAttributesW(wide.c_str());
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

OpenResult OpenFileForReading(std::string_view name) {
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
  r.mode = AccessMode::WriteOnly;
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
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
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

SystemError RemoveTemporaryFile(std::string_view name) {
  std::wstring wide;
  if (!WidenUtf8(name, wide)) return SystemError::BadName;
  return DeleteFileW(wide.c_str()) ? SystemError::None
                                   : FromLastError(GetLastError());
}

std::string LastErrorMessage() {
  DWORD e = GetLastError();
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, e, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return "system error " + std::to_string(e);
  // The system's text ends with a period and a line end.
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' ||
                   text[n - 1] == L'.' || text[n - 1] == L' ')) {
    --n;
  }
  std::string out = NarrowUtf8(text, n);
  LocalFree(text);
  return out;
}

SystemError WriteErrorText(std::string_view text) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  std::wstring wide;
  if (GetConsoleMode(h, &mode) && WidenUtf8(text, wide)) {
    DWORD wrote = 0;
    return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                         &wrote, nullptr)
               ? SystemError::None
               : FromLastError(GetLastError());
  }
  return WriteAll(Handle(h), text.data(), text.size()).error;
}

}  // namespace textio::platform
