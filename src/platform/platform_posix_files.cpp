// POSIX files: opens, reads, writes, removals, stamps and the standard
// descriptors.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/platform.h"
#include "platform/platform_posix.h"

namespace platform {
namespace posix {
namespace {

SystemError::Kind KindOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return SystemError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return SystemError::AccessDenied;
    case EEXIST:
      return SystemError::AlreadyExists;
    case ENAMETOOLONG:
    case EINVAL:
      return SystemError::BadName;
    case ENXIO:
    case ENODEV:
      return SystemError::NoDevice;
    case EINTR:
      return SystemError::Interrupted;
    default:
      return SystemError::Other;
  }
}

}  // namespace

SystemError FromErrno(int e) {
  return SystemError(KindOfErrno(e), static_cast<std::uint32_t>(e));
}

int OpenNamed(std::string_view name, int flags, SystemError& error) {
  if (name.find('\0') != std::string_view::npos) {
    error = SystemError::BadName;
    return -1;
  }
  std::string z(name);
  int fd;
  do {
    fd = ::open(z.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd == -1 && RetryAfter(errno));
  error = fd == -1 ? FromErrno(errno) : SystemError::None;
  return fd;
}

}  // namespace posix

namespace {

using posix::Fd;
using posix::FromErrno;
using posix::Handle;
using posix::OpenNamed;

// strerror_r comes in two forms: the XSI one fills the buffer, the GNU one
// may return a text of its own.
[[maybe_unused]] const char* MessageOf(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* MessageOf(const char* text, const char*) {
  return text;
}

}  // namespace

std::string ErrorMessage(SystemError error, TextEncoding /*encoding*/) {
  if (error.code == 0) return {};
  char buffer[256] = {};
  const char* text = MessageOf(
      ::strerror_r(static_cast<int>(error.code), buffer, sizeof buffer),
      buffer);
  if (text == nullptr) return "error " + std::to_string(error.code);
  return text;
}

OpenResult OpenInputByCp932Name(std::string_view name) {
  OpenResult r;
  r.mode = AccessMode::ReadOnly;
  // O_NONBLOCK: the open of a named pipe does not wait for its writer in
  // the system, where no interrupt could end the wait.
  int fd = OpenNamed(name, O_RDONLY | O_NONBLOCK, r.error);
  if (fd == -1) return r;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    // Until a writer comes the pipe reads as ended: wait for its first
    // bytes, or its writer's end, as the open would have. Reads that wait
    // later wait in ReadSome.
    if (posix::InterruptedWhileWaiting(fd)) {
      ::close(fd);
      r.error = SystemError::Interrupted;
      return r;
    }
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {
    r.error = FromErrno(errno);
    ::close(fd);
    return r;
  }
  r.file = Handle(fd);
  return r;
}

OpenResult OpenExistingInputFile(std::string_view name) {
  OpenResult r;
  r.mode = AccessMode::ReadOnly;
  // A named pipe is never opened, not even for a moment: its writer would
  // see a reader come and go. Checked again on the open file, in case the
  // name changed in between; O_NONBLOCK keeps that open from waiting.
  if (name.find('\0') == std::string_view::npos) {
    struct stat named {};
    if (::stat(std::string(name).c_str(), &named) == 0 &&
        !S_ISREG(named.st_mode)) {
      r.error = SystemError::Other;
      return r;
    }
  }
  int fd = OpenNamed(name, O_RDONLY | O_NONBLOCK, r.error);
  if (fd == -1) return r;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    r.error = SystemError::Other;
    return r;
  }
  r.file = Handle(fd);
  return r;
}

OpenResult OpenExistingFile(std::string_view name) {
  OpenResult r;
  // O_NONBLOCK: the open of a named pipe never waits for its other end, and
  // a read that would wait on one waits in ReadSome, where an interrupt ends
  // the wait. A regular file ignores it.
  int fd = OpenNamed(name, O_RDWR | O_APPEND | O_NONBLOCK, r.error);
  r.mode = AccessMode::ReadWrite;
  // A file that exists but refuses reading and writing together (read-only,
  // write-only, a folder) is tried once more for each way alone.
  if (fd == -1 && r.error != SystemError::BadName &&
      r.error != SystemError::NotFound) {
    const SystemError readWriteRefused = r.error;
    fd = OpenNamed(name, O_RDONLY | O_NONBLOCK, r.error);
    r.mode = AccessMode::ReadOnly;
    if (fd != -1) r.writeRefused = readWriteRefused;
    if (fd == -1 && r.error == SystemError::AccessDenied) {
      fd = OpenNamed(name, O_WRONLY | O_APPEND | O_NONBLOCK, r.error);
      r.mode = AccessMode::WriteOnly;
    }
  }
  if (fd != -1) r.file = Handle(fd);
  return r;
}

OpenResult CreateNewFile(std::string_view name) {
  OpenResult r;
  int fd = OpenNamed(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL, r.error);
  if (fd != -1) r.file = Handle(fd);
  r.mode = AccessMode::ReadWrite;
  return r;
}

TransferResult ReadSome(FileHandle file, char* buffer, std::size_t capacity) {
  if (posix::InterruptedBeforeRead(file)) {
    return {0, SystemError::Interrupted};
  }
  for (;;) {
    ssize_t n = ::read(Fd(file), buffer, capacity);
    if (n >= 0) return {static_cast<std::size_t>(n), SystemError::None};
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A named pipe opened without waiting: wait here, where an interrupt
      // ends the wait.
      if (posix::InterruptedWhileWaiting(Fd(file))) {
        return {0, SystemError::Interrupted};
      }
      continue;
    }
    if (!posix::RetryAfter(errno)) return {0, FromErrno(errno)};
  }
}

TransferResult WriteAll(FileHandle file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(Fd(file), bytes + done, size - done);
    if (n < 0) {
      if (posix::RetryAfter(errno)) continue;
      return {done, FromErrno(errno)};
    }
    done += static_cast<std::size_t>(n);
  }
  return {done, SystemError::None};
}

TransferResult AppendAll(FileHandle file, const char* bytes, std::size_t size) {
  // The descriptor was opened with O_APPEND: each write goes to the end.
  return WriteAll(file, bytes, size);
}

SystemError SeekToStart(FileHandle file) {
  return ::lseek(Fd(file), 0, SEEK_SET) == -1 ? FromErrno(errno)
                                              : SystemError::None;
}

SystemError SeekToEnd(FileHandle file) {
  return ::lseek(Fd(file), 0, SEEK_END) == -1 ? FromErrno(errno)
                                              : SystemError::None;
}

SystemError SeekTo(FileHandle file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return FromErrno(EOVERFLOW);
  }
  return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) == -1
             ? FromErrno(errno)
             : SystemError::None;
}

SystemError CloseFile(FileHandle file) {
  // close(2) is not retried on EINTR: the descriptor is gone either way.
  return ::close(Fd(file)) == -1 && errno != EINTR ? FromErrno(errno)
                                                   : SystemError::None;
}

SystemError TruncateFile(FileHandle file, std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(Fd(file), static_cast<off_t>(length));
  } while (rc == -1 && posix::RetryAfter(errno));
  return rc == -1 ? FromErrno(errno) : SystemError::None;
}

SystemError RemoveByCp932Name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  std::string z(name);
  return ::unlink(z.c_str()) == -1 ? FromErrno(errno) : SystemError::None;
}

namespace {

// How many files the process may hold open at once, all kinds together.
std::size_t OpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) {
    return static_cast<std::size_t>(INT_MAX);
  }
  return static_cast<std::size_t>(lim.rlim_cur);
}

}  // namespace

std::size_t RaiseOpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    // Some systems refuse an unlimited or a very high soft limit.
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, rlim_t{1} << 16);
      (void)::setrlimit(RLIMIT_NOFILE, &raised);
    }
  }
  return OpenFileLimit();
}

void ReserveOpenFiles(std::size_t count) {
  const std::size_t most = std::min(count, OpenFileLimit());
  if (most < 2 || most - 1 > static_cast<std::size_t>(INT_MAX)) return;
  const int highest = static_cast<int>(most - 1);
  // F_DUPFD takes the lowest free number from `highest` on, never one in
  // use. Any standard descriptor that is open will do.
  for (int fd : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, highest);
    if (copy != -1) {
      (void)::close(copy);
      return;
    }
    if (errno != EBADF) return;
  }
}

bool StampOf(FileHandle file, FileStamp& stamp, SystemError* why) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) {
    if (why != nullptr) *why = FromErrno(errno);
    return false;
  }
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.links = static_cast<std::uint64_t>(st.st_nlink);
  stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool SizeOf(FileHandle file, FileSize& size) {
  struct statx sx;
  if (::statx(Fd(file), "", AT_EMPTY_PATH, STATX_SIZE | STATX_NLINK, &sx) ==
      0) {
    if ((sx.stx_mask & (STATX_SIZE | STATX_NLINK)) ==
        (STATX_SIZE | STATX_NLINK)) {
      size.size = sx.stx_size;
      size.links = sx.stx_nlink;
      return true;
    }
  } else if (errno != ENOSYS && errno != EINVAL) {
    return false;
  }
  // A system without statx, or one that did not give both.
  FileStamp stamp;
  if (!StampOf(file, stamp)) return false;
  size.size = stamp.size;
  size.links = stamp.links;
  return true;
}

void OpenClosedStandardStreams() {
  // open gives the lowest descriptor free: taken in order, each closed one
  // gets its own number back.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
      // A lower descriptor was closed meanwhile: this one is moved.
      (void)::dup2(opened, fd);
      ::close(opened);
    }
  }
}

FileHandle StandardInput() { return Handle(STDIN_FILENO); }
FileHandle StandardOutput() { return Handle(STDOUT_FILENO); }
FileHandle StandardError() { return Handle(STDERR_FILENO); }

bool EnvironmentValue(std::string_view name, std::string& value) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return false;
  value = v;
  return true;
}

}  // namespace platform
