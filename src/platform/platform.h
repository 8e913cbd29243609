// The one module that calls the operating system: files, the console,
// interrupts, folders, temporary files and the process's end. Each system has
// its own files of it (platform_posix_*.cpp, platform_windows_*.cpp: files,
// names, console and interrupts, the exporter's calls) and its own code page
// 932 decoder (cp932_posix.cpp, cp932_windows.cpp); the rest is shared.
//
// Names are byte strings of one of two kinds. The functions of the first
// block below take names from the road data: code page 932 text in the native
// form that NativeInputPath or NativeTrackFileName gives. Those of the second
// block take names as a command line gives them, UTF-8 (the programs'
// arguments, trkexport's inputs and outputs). A POSIX system gets either as it
// is; Windows decodes each from its own encoding to UTF-16.
// Where both blocks do the same (open for reading, remove), the name says
// which: ...Cp932Name, ...Utf8Name. A name holding a NUL byte is refused as
// BadName before it reaches the system.
#ifndef ROAD2TRK_PLATFORM_PLATFORM_H_
#define ROAD2TRK_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why the system refused an operation: the kind, which decides a
// diagnostic's number, and the system's own code of the failing call (errno,
// GetLastError), whose message a diagnostic shows on its second line. A
// refusal the program makes itself (a name holding a NUL byte) has no code.
// Compares equal to its kind: `r.error == SystemError::NotFound`.
struct SystemError {
  enum Kind {
    None,
    NotFound,       // the file or a folder of its path does not exist
    AccessDenied,   // no permission, or a read-only file system
    AlreadyExists,  // exclusive creation of a name that exists
    BadName,        // malformed or too long a name
    NoDevice,       // a drive or device that does not exist
    Interrupted,    // a blocking call was interrupted by a signal
    Other,
  };
  constexpr SystemError(Kind k = None, std::uint32_t c = 0)
      : kind(k), code(c) {}
  friend constexpr bool operator==(SystemError e, Kind k) {
    return e.kind == k;
  }

  Kind kind;
  std::uint32_t code;  // 0 when the system gave none
};

// The encoding of the text a program shows: road2trk's console text and
// diagnostics are code page 932, trkexport's messages UTF-8.
enum class TextEncoding { Cp932, Utf8 };

// The system's own words for the code of `error` ("No space left on
// device", "File too large"), without a final period or line end; empty
// when it has no code. POSIX: strerror's text in the "C" locale the program
// keeps, the same in either encoding. Windows: the system's message text in
// `encoding`.
std::string ErrorMessage(SystemError error, TextEncoding encoding);

// An open file of the system. Handles are plain values; the owner closes.
struct FileHandle {
  std::intptr_t value = -1;
};

// How OpenExistingFile could open the file.
enum class AccessMode { ReadWrite, ReadOnly, WriteOnly };

struct OpenResult {
  FileHandle file;
  AccessMode mode = AccessMode::ReadOnly;
  SystemError error = SystemError::None;
  // For a file that could be opened for reading only: why the system
  // refused to open it for writing too (the reason a later write is
  // refused).
  SystemError writeRefused = SystemError::None;
};

// Input files: opens an existing file (or anything else the system opens
// for reading, a folder included) for reading only; never creates one
// (NotFound when the name does not exist). The open of a named pipe waits
// for its writer as ReadSome waits for input: an interrupt ends the wait
// (Interrupted).
[[nodiscard]] OpenResult OpenInputByCp932Name(std::string_view name);
// Opens an existing regular file for reading; never creates one (NotFound
// when the name does not exist), and never waits: anything but a regular
// file (a folder, a named pipe, a device) is refused with Other.
[[nodiscard]] OpenResult OpenExistingInputFile(std::string_view name);
// Output files. Every write made with AppendAll lands at the file's end as
// it is at that moment, whatever the position and whatever another program
// appended since (POSIX O_APPEND; Windows writes at the end of file). Other
// programs may still read, rename or delete a file held open.
//
// Opens an existing file for reading and writing, else for reading only, else
// for writing only. Never creates, and never waits: a named pipe opens at
// once, and a read that would wait on it waits as ReadSome says.
[[nodiscard]] OpenResult OpenExistingFile(std::string_view name);
// Creates a new, empty file for reading and writing; fails with AlreadyExists
// when the name exists.
[[nodiscard]] OpenResult CreateNewFile(std::string_view name);

struct TransferResult {
  std::size_t count = 0;  // bytes read; 0 with None means end of file
  SystemError error = SystemError::None;
};
// Reads up to `capacity` bytes. A read that waits (the console, a named
// pipe, a device) is ended by an interrupt once the interrupt handlers are
// installed: Interrupted, nothing read. A call the system interrupts is
// made again only while no interrupt waits (so for open, write and cutting
// back too).
[[nodiscard]] TransferResult ReadSome(FileHandle file, char* buffer,
                                      std::size_t capacity);
// Writes all `size` bytes or reports why not; `count` is what the system took.
[[nodiscard]] TransferResult WriteAll(FileHandle file, const char* bytes,
                                      std::size_t size);
// Writes all `size` bytes at the end of a file of OpenExistingFile or
// CreateNewFile; `count` is what the system took.
[[nodiscard]] TransferResult AppendAll(FileHandle file, const char* bytes,
                                       std::size_t size);
[[nodiscard]] SystemError SeekToStart(FileHandle file);
[[nodiscard]] SystemError SeekToEnd(FileHandle file);
// Moves the position to `offset` bytes from the file's start; past the end
// is no error (a read there reads nothing).
[[nodiscard]] SystemError SeekTo(FileHandle file, std::uint64_t offset);
[[nodiscard]] SystemError CloseFile(FileHandle file);
// Cuts an open file back to its first `length` bytes.
[[nodiscard]] SystemError TruncateFile(FileHandle file, std::uint64_t length);
// Removes the file of that name (a file held open elsewhere goes once the
// last holder closes it).
[[nodiscard]] SystemError RemoveByCp932Name(std::string_view name);
// Raises the number of files the process may hold open at once, all kinds
// together, as far as the system lets the process raise it itself (POSIX: the
// soft RLIMIT_NOFILE to the hard one), and gives that number.
std::size_t RaiseOpenFileLimit();
// Makes room in the process's table of open files for `count` files at
// once (no more than the limit allows), so that the system does not grow
// the table while they are opened: the table is shared by the process's
// threads, and growing it waits for all of them. Call before other threads
// start. POSIX: a descriptor duplicated to the highest number needed, then
// closed; no file open is touched. Windows: nothing to do.
void ReserveOpenFiles(std::size_t count);

// What identifies a file's state between two opens in one run.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  // Names the file has; 0 once it was deleted while held open.
  std::uint64_t links = 1;
  // The same file with the same size and modification time (links aside).
  bool SameContentAs(const FileStamp& other) const {
    return device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs;
  }
};
// False when the system refuses to tell (`why`, when given, says why).
[[nodiscard]] bool StampOf(FileHandle file, FileStamp& stamp,
                           SystemError* why = nullptr);

// The size and the names of an open file, without its times: the look taken
// before every append to a file held open. Cheaper than StampOf, and on
// some systems asking for a file's times makes its next write store them at
// full precision, which costs that write an update of the file's record.
struct FileSize {
  std::uint64_t size = 0;
  // Names the file has; 0 once it was deleted while held open.
  std::uint64_t links = 1;
};
[[nodiscard]] bool SizeOf(FileHandle file, FileSize& size);

FileHandle StandardInput();
FileHandle StandardOutput();
FileHandle StandardError();

// The name under which an input file of a path composed from list files is
// opened. The path is code page 932 text with the backslash as separator.
// Windows opens it as it is (as UTF-16). POSIX: an ASCII path, or one that is
// not code page 932 text, is opened by its byte form, in which every byte
// 0x5C becomes '/' except the second byte of a double-byte character (a
// lead byte and whatever byte follows it). Any other path is decoded, each
// backslash becomes '/', and each part, from the left, names the entry of
// its UTF-8 name when one exists, else that of its bytes when one exists,
// else (and so every part after it) its UTF-8 name: trees unpacked from old
// archives keep raw bytes in their folder names.
std::string NativeInputPath(std::string_view listPath);

// The name under which a track file of the composed name `name` (code page
// 932 bytes, a plain file name) is opened: UTF-8 on POSIX (a backslash stays
// a character of the name), the code page 932 bytes on Windows, which opens
// them as UTF-16. A lead byte left alone at the end of the stem (`name`
// ending in it, or in it and ".trk") is left out. Nothing when the name is
// not code page 932 text otherwise.
[[nodiscard]] std::optional<std::string> NativeTrackFileName(
    std::string_view name);

// True when the console's text is UTF-8: on POSIX when the locale's
// character set (LC_ALL, LC_CTYPE, LANG) is UTF-8, or when the locale names
// no character set ("C", "POSIX": no locale set at all) and standard output
// is a terminal; read once, at the first call. Never on Windows, whose
// console is switched to code page 932. The program's own locale stays "C".
bool ConsoleTakesUtf8();
// True when the locale's character set is Shift-JIS (code page 932: SJIS,
// SHIFT_JIS, CP932, WINDOWS-31J): the console's text, not UTF-8, then goes
// as its code page 932 bytes, which such a terminal shows. Read from the
// locale when the system has it, else from the name of LC_ALL, LC_CTYPE or
// LANG (what follows its '.'); once, at the first call. Never on Windows,
// whose console is switched to code page 932 whatever the locale.
bool ConsoleTakesCp932();

// UTF-8 text in the encoding of road2trk's console: as it is where the
// console takes UTF-8 (ConsoleTakesUtf8), else in code page 932, as the
// dialogue's records go there (console_text.cpp).
std::string ConsoleText(std::string_view utf8);

// The user's language for the system's own texts, a Windows language
// identifier (GetUserDefaultUILanguage); nothing on POSIX, where the locale's
// variables tell it.
std::optional<std::uint16_t> UserInterfaceLanguage();

// True when standard error is a terminal (POSIX isatty) or a console
// (Windows): a person reads it, not a script.
bool StandardErrorIsTerminal();

// True when `name` names a file in the working directory and nothing else:
// it holds no folder separator and no NUL byte (on Windows also no
// backslash outside a Shift-JIS character, no colon, and it is no device
// name such as NUL or COM1).
bool IsPlainFileName(std::string_view name);

// The name as shown in diagnostics: the working folder joined with it,
// absolute and lexically normal, whatever the name's bytes.
std::string FullPathName(std::string_view name);

// The value of the process's environment variable `name`; false when it is
// not set.
[[nodiscard]] bool EnvironmentValue(std::string_view name, std::string& value);

// Console interrupts.
enum class Interrupt { None, ControlC, ControlBreak, WindowClose };
// Routes the console's interrupts to PendingInterrupt(); blocking console
// reads then return Interrupted. Also makes a write beyond the file size
// limit fail with an error instead of ending the process.
void InstallInterruptHandlers();
// Called on a thread that makes no call an interrupt must end (a worker
// that reads regular files only): the interrupts are delivered to the other
// threads, so that one waiting on a named pipe or the console is woken.
void LeaveInterruptsToOtherThreads();
// The first interrupt delivered and not yet taken, or None.
Interrupt PendingInterrupt();

// The program's last act, once every file is closed and the lock and journal
// are removed (so that a second start is not refused meanwhile): when it runs
// in a visible console window of its own, every standard stream on that
// console (started by a double-click or a folder dropped on it), and no
// window-CLOSE, logoff or shutdown event came, writes `line` (UTF-8, CR LF at
// its end) there and waits for Enter (console_pause.h decides;
// ROAD2TRK_NO_PAUSE=1 turns it off). An interrupt ends the wait. Nothing on
// POSIX, whose terminals stay open.
void PauseInOwnConsoleWindow(std::string_view line);

// ---------------------------------------------------------------------------
// Output folders: one run at a time writes track files into a folder, and
// what a run that did not finish wrote there is taken back by the next.
// ---------------------------------------------------------------------------

// The lock file in a folder that a run writes track files into. No track
// file can take its name: each ends in ".trk".
inline constexpr std::string_view FolderLockName = "road2trk.lock";

// What the lock file's name holds when it is no regular file.
enum class StandingKind { Folder, Link, NamedPipe, Device };

enum class LockOutcome {
  Taken,  // this process holds the folder
  Held,   // another run holds it
  // Windows: another program holds the lock file open without sharing it,
  // still after some two seconds of trying again.
  HeldByProgram,
  // Something else stands at the name (`standing`): nothing was opened,
  // created or written.
  NotAFile,
  // No lock file can be made there (a read-only folder, no permission):
  // `error` says why.
  Refused,
  // A lock file is there or could be made, but the lock cannot be taken:
  // the file system keeps no such locks, or another user's lock file
  // cannot be opened. `error` says why.
  Unprotected,
};
struct FolderLock {
  LockOutcome outcome = LockOutcome::Refused;
  FileHandle file;  // Taken: held open, and so locked, to the run's end
  // Taken: this process made the lock file.
  bool created = false;
  // Taken: the lock file is this user's to write and remove; another
  // user's is locked only, and left as it was found.
  bool writable = false;
  // Held: the id of the process that holds it, 0 when it cannot be read or
  // that process is not running.
  std::uint64_t holder = 0;
  StandingKind standing = StandingKind::Folder;  // NotAFile: what stands
  SystemError error;                             // Refused, Unprotected: why
};
// Takes the lock file `name` (named as a track file is): its name looked at
// first (anything but a regular file there is NotAFile), then created when
// missing, locked for this process alone (POSIX flock, then a check that the
// file locked is still the one at that name; Windows LockFileEx on a byte
// range of it), and given this process's id where this process may write
// it. A lock found held is tried again for some 100 ms before it counts as
// Held, so that a look that holds it a moment (trkexport's) is waited out.
// A lock ends with its process, so a lock file left by a crash is taken as
// any other. A lock file this call made and could not lock is not left
// behind.
[[nodiscard]] FolderLock TakeFolderLock(std::string_view name);
// Removes the lock file of a lock taken (unless it was not `writable` to
// this process: then it stays as found) and lets the lock go; why the
// removal was refused, if it was (the lock goes all the same).
[[nodiscard]] SystemError ReleaseFolderLock(std::string_view name,
                                            const FolderLock& lock);
// True when a process holds the lock file `utf8Name` (a name as trkexport
// gives them) now.
bool FolderLockHeld(std::string_view utf8Name);

// An open of a file named in a journal, which must be a plain file.
struct PlainFileOpen {
  OpenResult result;    // error None: opened
  bool link = false;    // the name is a link (Windows: a reparse point)
  bool regular = true;  // false: a folder, a named pipe, a device
};
// Opens an existing file for reading (and writing, `forWriting`) without
// following a link at its name and without waiting; anything but a regular
// file is closed again and refused.
[[nodiscard]] PlainFileOpen OpenPlainFile(std::string_view name,
                                          bool forWriting);
// Sets `owned` to whether the open file belongs to the user the program
// runs as; false when the system cannot tell. A file on a volume that keeps
// no owners (POSIX: any file system without ownership maps its files to the
// user; Windows: a volume without persistent access lists, FAT and exFAT)
// counts as owned.
[[nodiscard]] bool OwnedByProcessUser(FileHandle file, bool& owned);
// True when `error` is the refusal of a file another program holds open
// without sharing it (Windows: a sharing or lock violation; never on POSIX).
bool HeldByAnotherProgram(SystemError error);
// Creates the journal `name` (new, for reading and writing) so that
// RemoveOpenFile can remove it through its handle.
[[nodiscard]] OpenResult CreateJournalFile(std::string_view name);
// Removes the file open on `file` whose name is `name`: POSIX by its name,
// when that still names the open file; Windows through the handle, so that
// another program holding it open cannot keep it (it goes once every
// handle is closed). The file stays open.
[[nodiscard]] SystemError RemoveOpenFile(std::string_view name,
                                         FileHandle file);
// Removes the journal `name` that an earlier run left: as RemoveOpenFile
// would, with the name free at once for a new journal even while another
// program holds the file open (Windows).
[[nodiscard]] SystemError RemoveJournalFile(std::string_view name);
// Has the system begin putting the `length` bytes of the open file at
// `offset`, written already, on its disk without waiting for it (Linux
// sync_file_range), so that a sync at the run's end waits only for the
// rest; nothing elsewhere.
void StartWriteback(FileHandle file, std::uint64_t offset,
                    std::uint64_t length);
// Has the system put the data of the open file on its disk (POSIX
// fdatasync; Windows FlushFileBuffers).
[[nodiscard]] SystemError SyncFileData(FileHandle file);
// Has the system put the folder entries of the folder `name` (a name as
// track files are named; empty: the working folder) on its disk: a file
// created there is then found after a power loss. Windows keeps a file's
// entry with the file: nothing to do there.
[[nodiscard]] SystemError SyncFolderEntries(std::string_view name);
// Has the system put everything written to the file system that holds the
// open file on its disk, the folder entries included (Linux syncfs); false
// when the system has no such call (each file is then synced alone).
[[nodiscard]] bool SyncFileSystemOf(FileHandle file, SystemError& error);

// At the program's start, before anything is opened: a standard stream
// that is closed (POSIX: descriptor 0, 1 or 2 not open; Windows: no
// standard handle) is opened on the null device, standard input for
// reading, the others for writing. A closed standard input then reads its
// end at once, and what goes to a closed output is discarded, so that no
// file the program opens later takes a standard stream's place.
void OpenClosedStandardStreams();

// ---------------------------------------------------------------------------
// Names as a command line gives them: the programs' arguments, the folders
// road2trk is given, trkexport's inputs and outputs.
//
// The functions of this block take and give names as UTF-8 on Windows (the
// system gets them as UTF-16) and as the bytes given on POSIX. A name holding
// a NUL byte is refused as BadName.
// ---------------------------------------------------------------------------

// The program's arguments after its name: on POSIX argv as it is; on Windows
// the command line read anew from the system in UTF-16, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// True when `argument` is the system's own way to ask a program for its
// help: "/?" on Windows; never on POSIX, where "/?" is a path.
bool IsSystemHelpRequest(std::string_view argument);

// Makes `name` the folder that relative names are read against. POSIX
// enters it. Windows never does: the system keeps the working folder below
// MAX_PATH characters, so each name opened or shown from then on is read
// against the folder's full path as the system would read it there, in the
// extended-length form; the working folder stays as it was.
[[nodiscard]] SystemError EnterFolder(std::string_view name);

// The folder `name` (relative to the working folder, or absolute) as a full
// path ending in its separator, in the form of the names that the first
// block's functions take, so that a native track file name
// (NativeTrackFileName) appended to it names that file in the folder: POSIX
// absolute and lexically normal, its bytes as given; Windows the system's
// full path in code page 932. Nothing when the system cannot give one, or
// (Windows) when the path holds a character code page 932 lacks.
[[nodiscard]] std::optional<std::string> FullFolderName(std::string_view name);

enum class PathKind { Missing, File, Folder, Other };
// What `name` is; Missing with `error` set when the system cannot tell.
[[nodiscard]] PathKind KindOfPath(std::string_view name, SystemError& error);

// Appends to `names` the names (not paths) of the regular files in
// `folder`, in the order the system gives them.
[[nodiscard]] SystemError ListFolderFiles(std::string_view folder,
                                          std::vector<std::string>& names);

// Opens an existing file for reading only (OpenInputByCp932Name for a name
// from the road data).
[[nodiscard]] OpenResult OpenInputByUtf8Name(std::string_view name);

// Creates a new, empty file for reading and writing beside `target` (same
// folder, a name of its own that no other file has) and gives its name. A
// database written into it reads its own pages back.
[[nodiscard]] OpenResult CreateTemporaryFileFor(std::string_view target,
                                                std::string& temporaryName);
// Has the system put the file's data on its disk.
[[nodiscard]] SystemError SyncFile(FileHandle file);
// Renames `from` to `to`, replacing a file of that name in one step.
[[nodiscard]] SystemError RenameReplacing(std::string_view from,
                                          std::string_view to);
// Removes a file that CreateTemporaryFileFor made (RemoveByCp932Name for a
// name from the road data).
[[nodiscard]] SystemError RemoveByUtf8Name(std::string_view name);

// Map folders, written beside their place and renamed into it at the end.
// Creates a new, empty folder beside `target` (same parent, a name of its
// own, as CreateTemporaryFileFor) and gives its name.
[[nodiscard]] SystemError CreateTemporaryFolderFor(std::string_view target,
                                                   std::string& temporaryName);
// Creates the folder `name`; AlreadyExists when the name exists.
[[nodiscard]] SystemError CreateFolderByUtf8Name(std::string_view name);
// Creates a new, empty file for writing; AlreadyExists when the name exists.
[[nodiscard]] OpenResult CreateFileByUtf8Name(std::string_view name);
// Renames the folder `from` to `to`, a name that does not exist.
[[nodiscard]] SystemError RenameFolder(std::string_view from,
                                       std::string_view to);
// Removes the folder `name` and everything in it; a link in it is removed,
// not followed. The first refusal is given, after removing what can be.
[[nodiscard]] SystemError RemoveFolderTree(std::string_view name);

// Writes UTF-8 text to standard error: the programs' messages. POSIX: the
// bytes as they are. Windows: a console gets it as UTF-16, so it shows every
// character whatever its code page; a file or a pipe gets code page 932
// (a character it lacks becomes the system's default character), the
// encoding of road2trk's console text, so that both programs' messages read
// alike there. Text that is not UTF-8 goes as its bytes.
[[nodiscard]] SystemError WriteErrorText(std::string_view text);
// The same for a message to `stream` (trkexport's help and version on
// standard output); documents are written as the bytes they are.
[[nodiscard]] SystemError WriteMessageText(FileHandle stream,
                                           std::string_view text);

}  // namespace platform

#endif  // ROAD2TRK_PLATFORM_PLATFORM_H_
