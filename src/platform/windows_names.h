// How Windows reads a file name, as plain string code: which names are
// devices, which are plain file names of the working folder, how a name is
// joined to the working folder, and the extended-length form of a full path.
// The Windows build opens and shows names through these; every build
// compiles and tests them.
//
// Names are code page 932 bytes (a trail byte 0x5C is part of a character,
// no separator) except the full paths of ExtendedLengthPath, which are
// UTF-16 as the system takes them.
#ifndef ROAD2TRK_PLATFORM_WINDOWS_NAMES_H_
#define ROAD2TRK_PLATFORM_WINDOWS_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::windows {

// True when the system takes `name` for a device: CON, PRN, AUX, NUL,
// COM0-COM9, LPT0-LPT9, CONIN$ or CONOUT$, in any letter case, compared up to
// the name's first dot without trailing blanks ("nul", "Com1.trk").
bool IsDeviceName(std::string_view name);

// True when `name` names a file in the working folder and nothing else: it
// holds no '/', no NUL byte, no backslash outside a double-byte character,
// no colon (a drive's current folder, a stream of another file), and it is
// no device name.
bool IsPlainFileName(std::string_view name);

// `name` resolved against the absolute `folder`: a name from a drive's root
// ("D:\x") or a server's is kept, one from the root ("\x") goes on the
// folder's drive, any other ("x", "c:x") is joined to the folder; "." and
// ".." resolve lexically and never leave the root, '/' becomes '\', repeated
// separators collapse, a trailing one stays.
std::string JoinFullPath(std::string_view folder, std::string_view name);

// Where GetFullPathNameW takes a drive's own working folder from for a name
// such as "D:maps" when the working folder is on another drive: the value
// the system keeps for that drive (the "=D:" environment variable), or an
// empty string when it keeps none.
using DriveFolder = std::u16string (*)(char16_t drive);

// `name` as GetFullPathNameW reads it when the working folder is the full
// path `folder` ("C:\w", "\\srv\share\w", with or without the extended-length
// prefix), without making `folder` the working folder: a name from a drive's
// root ("D:\x") or a server's ("\\srv\s\x") is kept, one from the root ("\x")
// goes on the folder's drive or share, "C:x" on the folder's drive is joined
// to the folder and on another drive to that drive's folder (`driveFolder`;
// the drive's root when it gives none, or one of another drive), any other
// name is joined to the folder. Then '/' becomes '\', repeated separators
// collapse, "." and ".." resolve and never leave the root; a trailing
// separator stays. The result is a full path, which the system completes
// (trailing dots and blanks, device names) without its working folder. A
// device path ("\\.\x", "\\?\x") and an empty name stay as they are.
std::u16string FullPathIn(std::u16string_view folder, std::u16string_view name,
                          DriveFolder driveFolder);

// The extended-length form of a full path ("\\?\C:\...", "\\?\UNC\...") that
// the system opens beyond MAX_PATH characters; a device path ("\\.\...")
// or one already extended stays as it is, and so does a path that is not
// full.
std::u16string ExtendedLengthPath(std::u16string_view fullPath);

// The flag of a volume's file system flags (GetVolumeInformation) that says
// it keeps access lists, and with them owners; FAT and exFAT lack it.
inline constexpr std::uint32_t PersistentAclsFlag = 0x00000008;
// True when a file's owner on a volume of `fileSystemFlags` tells whose the
// file is: a volume that keeps no owners gives every file the same one.
bool VolumeKeepsOwners(std::uint32_t fileSystemFlags);

}  // namespace platform::windows

#endif  // ROAD2TRK_PLATFORM_WINDOWS_NAMES_H_
