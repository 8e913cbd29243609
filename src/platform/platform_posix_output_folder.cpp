// POSIX output folders: the lock file that keeps a second run out, and the
// opens with which the journal of a run that did not finish is undone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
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

// True when `name` still names the file open on `fd`.
bool NamesOpenFile(const std::string& name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The process id the lock file holds, 0 when it holds none.
std::uint64_t HolderOf(int fd) {
  char text[32];
  ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n <= 0) return 0;
  std::uint64_t pid = 0;
  const char* end = text + n;
  auto [ptr, ec] = std::from_chars(text, end, pid);
  if (ec != std::errc() || (ptr != end && *ptr != '\n')) return 0;
  return pid;
}

// Opens the lock file, creating it when missing; -1 and `error` when the
// folder refuses it. A link at its name is never followed.
int OpenLockFile(const std::string& name, bool& created, SystemError& error) {
  for (;;) {
    created = false;
    int fd = OpenNamed(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK, error);
    if (fd != -1 || error != SystemError::NotFound) {
      // Another user's lock file may be read-only to this one: the lock
      // is still there to be looked at.
      if (fd == -1 && error == SystemError::AccessDenied) {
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

}  // namespace

FolderLock TakeFolderLock(std::string_view name) {
  FolderLock lock;
  if (name.find('\0') != std::string_view::npos) {
    lock.error = SystemError::BadName;
    return lock;
  }
  const std::string path(name);
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    bool created = false;
    int fd = OpenLockFile(path, created, lock.error);
    if (fd == -1) return lock;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      lock.error = SystemError::Other;
      ::close(fd);
      return lock;
    }
    // flock's locks belong to the open file and end with the process, so a
    // lock file left by a crash is never in the way.
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && posix::RetryAfter(errno));
    if (rc != 0) {
      const int e = errno;
      if (e == EWOULDBLOCK) {
        // Held, unless its holder has just removed it: then look again.
        if (!NamesOpenFile(path, fd)) {
          ::close(fd);
          continue;
        }
        lock.outcome = LockOutcome::Held;
        lock.holder = HolderOf(fd);
        ::close(fd);
        return lock;
      }
      // A file system without these locks.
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
    // a lock file this user may only read keeps the id of its maker.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      (void)::pwrite(fd, pid.data(), pid.size(), 0);
    }
    lock.outcome = LockOutcome::Taken;
    lock.file = Handle(fd);
    lock.error = SystemError::None;
    return lock;
  }
  lock.error = SystemError::Other;
  return lock;
}

SystemError ReleaseFolderLock(std::string_view name, FileHandle file) {
  // Removed while still locked, so that a run waiting to take it finds the
  // name gone or new, never this file unlocked.
  SystemError result = SystemError::None;
  const std::string path(name);
  if (NamesOpenFile(path, Fd(file)) && ::unlink(path.c_str()) != 0) {
    result = FromErrno(errno);
  }
  (void)::close(Fd(file));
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

}  // namespace platform
