// POSIX output folders: the lock file that keeps a second run out, and the
// opens with which the journal of a run that did not finish is undone.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/platform.h"
#include "platform/platform_posix.h"

namespace platform {
namespace {

using posix::Fd;
using posix::FromErrno;
using posix::Handle;
using posix::OpenNamed;

// How many times a lock file removed or replaced under the open is opened
// anew before the folder counts as refusing it.
constexpr int LockAttempts = 100;
// A lock found held is tried again this often, this far apart (some 100 ms
// in all): a look that holds it a moment is waited out.
constexpr int HeldAttempts = 20;
constexpr useconds_t HeldRetryUs = 5000;

// True when `name` still names the file open on `fd`.
bool NamesOpenFile(const std::string& name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// True when the process `pid` is running (for another user it may not be
// signalled, but it is there).
bool Running(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id the lock file holds, 0 when it holds none or that process
// is not running.
std::uint64_t HolderOf(int fd) {
  char text[32];
  ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n <= 0) return 0;
  std::uint64_t pid = 0;
  const char* end = text + n;
  auto [ptr, ec] = std::from_chars(text, end, pid);
  if (ec != std::errc() || (ptr != end && *ptr != '\n')) return 0;
  return Running(pid) ? pid : 0;
}

// What stands at a name that is no regular file.
StandingKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return StandingKind::Folder;
  if (S_ISLNK(mode)) return StandingKind::Link;
  if (S_ISFIFO(mode)) return StandingKind::NamedPipe;
  return StandingKind::Device;
}

// Opens the lock file, creating it when missing; -1 and `error` when the
// folder refuses it. A link at its name is never followed. `writable`:
// opened for writing (else another user's, for reading only).
int OpenLockFile(const std::string& name, bool& created, bool& writable,
                 SystemError& error) {
  for (;;) {
    created = false;
    writable = true;
    int fd = OpenNamed(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK, error);
    if (fd != -1 || error != SystemError::NotFound) {
      // Another user's lock file may be read-only to this one: the lock
      // is still there to be taken.
      if (fd == -1 && error == SystemError::AccessDenied) {
        writable = false;
        fd = OpenNamed(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, error);
      }
      return fd;
    }
    fd = OpenNamed(name, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK, error);
    if (fd != -1) {
      created = true;
      return fd;
    }
    if (error != SystemError::AlreadyExists) return -1;
  }
}

// Locks `fd` without waiting; errno's value when refused, 0 when taken.
int TryLock(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how | LOCK_NB);
  } while (rc != 0 && posix::RetryAfter(errno));
  return rc == 0 ? 0 : errno;
}

}  // namespace

FolderLock TakeFolderLock(std::string_view name) {
  FolderLock lock;
  if (name.find('\0') != std::string_view::npos) {
    lock.error = SystemError::BadName;
    return lock;
  }
  const std::string path(name);
  int heldTries = 0;
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    // The name is looked at before anything is opened there: a named pipe
    // or a device is never opened, a folder or a link never taken for a
    // folder that refuses the lock file.
    struct stat at {};
    if (::lstat(path.c_str(), &at) == 0 && !S_ISREG(at.st_mode)) {
      lock.outcome = LockOutcome::NotAFile;
      lock.standing = KindOf(at.st_mode);
      return lock;
    }
    bool created = false;
    bool writable = true;
    int fd = OpenLockFile(path, created, writable, lock.error);
    if (fd == -1) {
      if (lock.error.code == ELOOP) {
        lock.outcome = LockOutcome::NotAFile;
        lock.standing = StandingKind::Link;
        return lock;
      }
      // A lock file there that cannot be opened is another user's; else no
      // file can be made in the folder.
      lock.outcome = lock.error == SystemError::AccessDenied &&
                             ::lstat(path.c_str(), &at) == 0
                         ? LockOutcome::Unprotected
                         : LockOutcome::Refused;
      return lock;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      // Put there between the look and the open.
      lock.outcome = LockOutcome::NotAFile;
      lock.standing = KindOf(st.st_mode);
      ::close(fd);
      return lock;
    }
    // flock's locks belong to the open file and end with the process, so a
    // lock file left by a crash is never in the way.
    if (int e = TryLock(fd, LOCK_EX); e != 0) {
      if (e == EWOULDBLOCK) {
        // Held, unless its holder has just removed it: then look again.
        if (!NamesOpenFile(path, fd)) {
          ::close(fd);
          continue;
        }
        if (++heldTries < HeldAttempts) {
          ::close(fd);
          ::usleep(HeldRetryUs);
          --attempt;
          continue;
        }
        lock.outcome = LockOutcome::Held;
        lock.holder = HolderOf(fd);
        ::close(fd);
        return lock;
      }
      // A file system without these locks.
      lock.outcome = LockOutcome::Unprotected;
      lock.error = FromErrno(e);
      if (created) (void)::unlink(path.c_str());
      ::close(fd);
      return lock;
    }
    // The file locked must be the one the name gives now: a run that ends
    // removes its lock file, and another may have made a new one since.
    if (!NamesOpenFile(path, fd)) {
      ::close(fd);
      continue;
    }
    // The process id, for the message of a run that finds the folder held;
    // another user's lock file keeps what its maker wrote.
    writable = writable && st.st_uid == ::geteuid();
    if (writable) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) {
        (void)::pwrite(fd, pid.data(), pid.size(), 0);
      }
    }
    lock.outcome = LockOutcome::Taken;
    lock.file = Handle(fd);
    lock.created = created;
    lock.writable = writable;
    lock.error = SystemError::None;
    return lock;
  }
  lock.outcome = LockOutcome::Unprotected;
  lock.error = SystemError::Other;
  return lock;
}

SystemError ReleaseFolderLock(std::string_view name, const FolderLock& lock) {
  // Removed while still locked, so that a run waiting to take it finds the
  // name gone or new, never this file unlocked.
  SystemError result = SystemError::None;
  const std::string path(name);
  if (lock.writable && NamesOpenFile(path, Fd(lock.file)) &&
      ::unlink(path.c_str()) != 0) {
    result = FromErrno(errno);
  }
  (void)::close(Fd(lock.file));
  return result;
}

bool FolderLockHeld(std::string_view utf8Name) {
  SystemError error;
  int fd = OpenNamed(utf8Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, error);
  if (fd == -1) return false;
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

PlainFileOpen OpenPlainFile(std::string_view name, bool forWriting) {
  PlainFileOpen r;
  r.result.mode = forWriting ? AccessMode::ReadWrite : AccessMode::ReadOnly;
  int fd = OpenNamed(name,
                     (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK,
                     r.result.error);
  if (fd == -1) {
    // O_NOFOLLOW refuses a link at the name with ELOOP.
    r.link = r.result.error.code == ELOOP;
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.result.error = FromErrno(errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.regular = false;
    r.result.error = SystemError::Other;
    ::close(fd);
    return r;
  }
  r.result.file = Handle(fd);
  return r;
}

bool OwnedByProcessUser(FileHandle file, bool& owned) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return false;
  owned = st.st_uid == ::geteuid();
  return true;
}

bool HeldByAnotherProgram(SystemError) { return false; }

OpenResult CreateJournalFile(std::string_view name) {
  return CreateNewFile(name);
}

SystemError RemoveOpenFile(std::string_view name, FileHandle file) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  const std::string path(name);
  if (!NamesOpenFile(path, Fd(file))) return SystemError::None;
  return ::unlink(path.c_str()) == 0 ? SystemError::None : FromErrno(errno);
}

SystemError RemoveJournalFile(std::string_view name) {
  return RemoveByCp932Name(name);
}

void StartWriteback(FileHandle file, std::uint64_t offset,
                    std::uint64_t length) {
#ifdef __linux__
  // Past what a file offset can tell: to the file's end.
  constexpr std::uint64_t Most = std::numeric_limits<off_t>::max();
  if (offset > Most) return;
  (void)::sync_file_range(
      Fd(file), static_cast<off_t>(offset),
      length > Most - offset ? 0 : static_cast<off_t>(length),
      SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)offset;
  (void)length;
#endif
}

SystemError SyncFileData(FileHandle file) {
  int rc;
  do {
    rc = ::fdatasync(Fd(file));
  } while (rc == -1 && posix::RetryAfter(errno));
  return rc == 0 ? SystemError::None : FromErrno(errno);
}

SystemError SyncFolderEntries(std::string_view name) {
  SystemError error;
  int fd = OpenNamed(name.empty() ? std::string_view(".") : name,
                     O_RDONLY | O_DIRECTORY, error);
  if (fd == -1) return error;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc == -1 && posix::RetryAfter(errno));
  // Some file systems take no sync of a folder: their entries are written
  // with the files'.
  const int e = errno;
  ::close(fd);
  return rc == 0 || e == EINVAL ? SystemError::None : FromErrno(e);
}

bool SyncFileSystemOf(FileHandle file, SystemError& error) {
#ifdef __linux__
  error = ::syncfs(Fd(file)) == 0 ? SystemError::None : FromErrno(errno);
  return true;
#else
  (void)file;
  error = SystemError::None;
  return false;
#endif
}

}  // namespace platform
