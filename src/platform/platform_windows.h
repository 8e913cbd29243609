// What the Windows files of the platform module share: the system's error
// codes as SystemError, handles, and the calls one concern makes of another
// (a file read that waits on the console, a name's open form).
#ifndef ROAD2TRK_PLATFORM_PLATFORM_WINDOWS_H_
#define ROAD2TRK_PLATFORM_PLATFORM_WINDOWS_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::windows {

constexpr UINT ShiftJis = 932;

// The system's code `e` (GetLastError) with its kind.
SystemError FromLastError(DWORD e);

inline HANDLE H(FileHandle file) {
  return reinterpret_cast<HANDLE>(file.value);
}
inline FileHandle Handle(HANDLE h) {
  return FileHandle{reinterpret_cast<std::intptr_t>(h)};
}

// UTF-16 text in code page 932; a character it lacks becomes the system's
// default character.
std::string Narrow(const std::wstring& wide);
// `size` UTF-16 units in UTF-8.
std::string NarrowUtf8(const wchar_t* wide, std::size_t size);

// The form in which a name is opened: its full path as the system completes
// it (the working folder, "." and "..", '/', trailing dots and blanks), in the
// extended-length form, so that a path of MAX_PATH characters or more opens
// too. Names the system maps to devices ("\\.\NUL") stay as they are. Once
// a run folder is set, it stands for the working folder.
std::wstring OpenPath(const std::wstring& wide);

// Makes the full path `folder` the one relative names are read against
// (OpenPath, FullPathName) in place of the working folder, which the system
// keeps below MAX_PATH characters; the working folder itself stays.
void SetRunFolder(std::wstring folder);

// Removes the file open on `h` (opened with DELETE access): its name goes
// at once where the file system can (POSIX semantics), so that another
// program holding the file open, sharing it, keeps neither the name nor a
// new file from taking it; elsewhere the file goes with its last handle.
// False with GetLastError when refused.
bool RemoveThroughHandle(HANDLE h);

// True when a read of `h` is made so that an interrupt ends it: once the
// interrupt handlers are installed, for standard input and anything that is
// no disk file (a pipe, a device), whose read may wait without end.
bool ReadsInterruptibly(HANDLE h);
// One such read of up to `want` bytes; Interrupted when an interrupt came
// first.
TransferResult ReadInterruptibly(HANDLE h, char* buffer, DWORD want);

}  // namespace platform::windows

#endif  // ROAD2TRK_PLATFORM_PLATFORM_WINDOWS_H_
