// POSIX implementation of the platform module.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "textio/cp932.h"
#include "textio/platform.h"

namespace textio::platform {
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

SystemError FromErrno(int e) {
  return SystemError(KindOfErrno(e), static_cast<std::uint32_t>(e));
}

// strerror_r comes in two forms: the XSI one fills the buffer, the GNU one
// may return a text of its own.
[[maybe_unused]] const char* MessageOf(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* MessageOf(const char* text, const char*) {
  return text;
}

int Fd(FileHandle file) { return static_cast<int>(file.value); }
FileHandle Handle(int fd) { return FileHandle{fd}; }

// open(2) with a NUL-terminated copy of the name; a name holding a NUL byte
// would be cut short by the system, so it is refused.
int OpenNamed(std::string_view name, int flags, SystemError& error) {
  if (name.find('\0') != std::string_view::npos) {
    error = SystemError::BadName;
    return -1;
  }
  std::string z(name);
  int fd;
  do {
    fd = ::open(z.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd == -1 && errno == EINTR);
  error = fd == -1 ? FromErrno(errno) : SystemError::None;
  return fd;
}

// The byte form of a list path: every byte 0x5C that is not the second byte
// of a double-byte character becomes '/'.
std::string ByteForm(std::string_view listPath) {
  std::string out(listPath);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (cp932::IsLeadByte(b)) {
      ++i;  // its trail byte is copied as it is
    } else if (b == 0x5C) {
      out[i] = '/';
    }
  }
  return out;
}

// True when the path names an entry of any kind (a dangling link included).
bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::atomic<int> pendingInterrupt{0};
bool handlersInstalled = false;

void InterruptSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&set, sig);
}
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int sig) {
  int event = 0;
  switch (sig) {
    case SIGINT:
      event = static_cast<int>(Interrupt::ControlC);
      break;
    case SIGQUIT:
      event = static_cast<int>(Interrupt::ControlBreak);
      break;
    default:
      event = static_cast<int>(Interrupt::WindowClose);
      break;
  }
  int none = 0;
  pendingInterrupt.compare_exchange_strong(none, event);
}

}  // namespace

std::string ErrorMessage(SystemError error) {
  if (error.code == 0) return {};
  char buffer[256] = {};
  const char* text = MessageOf(
      ::strerror_r(static_cast<int>(error.code), buffer, sizeof buffer),
      buffer);
  if (text == nullptr) return "error " + std::to_string(error.code);
  return text;
}

OpenResult OpenInputFile(std::string_view name) {
  OpenResult r;
  int fd = OpenNamed(name, O_RDONLY, r.error);
  if (fd != -1) r.file = Handle(fd);
  r.mode = AccessMode::ReadOnly;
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
  int fd = OpenNamed(name, O_RDWR | O_APPEND, r.error);
  r.mode = AccessMode::ReadWrite;
  // A file that exists but refuses reading and writing together (read-only,
  // write-only, a folder) is tried once more for each way alone.
  if (fd == -1 && r.error != SystemError::BadName &&
      r.error != SystemError::NotFound) {
    fd = OpenNamed(name, O_RDONLY, r.error);
    r.mode = AccessMode::ReadOnly;
    if (fd == -1 && r.error == SystemError::AccessDenied) {
      fd = OpenNamed(name, O_WRONLY | O_APPEND, r.error);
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
  if (Fd(file) == STDIN_FILENO && handlersInstalled) {
    // The console may block for as long as the operator likes: wait for it
    // with the interrupt signals blocked except inside ppoll, so that an
    // interrupt delivered just before the wait still ends it.
    sigset_t blocked;
    sigset_t previous;
    InterruptSignals(blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    int ready = 0;
    if (pendingInterrupt.load() == 0) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      ready = ::ppoll(&p, 1, nullptr, &previous);
    }
    bool pollInterrupted = ready < 0 && errno == EINTR;
    // A signal that came while ppoll found the input ready (its end, say) is
    // still pending here: it is delivered as the mask is restored, so the
    // interrupt is looked for only after that, and wins over the input.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pollInterrupted || pendingInterrupt.load() != 0) {
      return {0, SystemError::Interrupted};
    }
  }
  ssize_t n = ::read(Fd(file), buffer, capacity);
  if (n < 0) return {0, FromErrno(errno)};
  return {static_cast<std::size_t>(n), SystemError::None};
}

TransferResult WriteAll(FileHandle file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(Fd(file), bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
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

SystemError CloseFile(FileHandle file) {
  // close(2) is not retried on EINTR: the descriptor is gone either way.
  return ::close(Fd(file)) == -1 && errno != EINTR ? FromErrno(errno)
                                                   : SystemError::None;
}

SystemError TruncateFile(FileHandle file, std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(Fd(file), static_cast<off_t>(length));
  } while (rc == -1 && errno == EINTR);
  return rc == -1 ? FromErrno(errno) : SystemError::None;
}

SystemError RemoveFile(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  std::string z(name);
  return ::unlink(z.c_str()) == -1 ? FromErrno(errno) : SystemError::None;
}

std::size_t OpenFileLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) {
    return static_cast<std::size_t>(INT_MAX);
  }
  return static_cast<std::size_t>(lim.rlim_cur);
}

bool StampOf(FileHandle file, FileStamp& stamp) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return false;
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

FileHandle StandardInput() { return Handle(STDIN_FILENO); }
FileHandle StandardOutput() { return Handle(STDOUT_FILENO); }
FileHandle StandardError() { return Handle(STDERR_FILENO); }

std::string NativeInputPath(std::string_view listPath) {
  std::string bytes = ByteForm(listPath);
  if (cp932::IsAscii(listPath) ||
      listPath.find('\0') != std::string_view::npos ||
      !cp932::ToUtf8(listPath)) {
    return bytes;
  }
  // The parts of the byte form are whole characters: each decodes alone.
  std::string out;
  bool beyondExisting = false;  // an earlier part exists in neither form
  for (std::size_t start = 0;;) {
    std::size_t end = bytes.find('/', start);
    std::string_view part = std::string_view(bytes).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (cp932::IsAscii(part)) {
      out += part;
    } else {
      std::string utf8 = *cp932::ToUtf8(part);
      if (beyondExisting || EntryExists(out + utf8)) {
        out += utf8;
      } else if (EntryExists(out + std::string(part))) {
        out += part;
      } else {
        beyondExisting = true;
        out += utf8;
      }
    }
    if (end == std::string::npos) break;
    out += '/';
    start = end + 1;
  }
  return out;
}

std::optional<std::string> NativeTrackFileName(std::string_view name) {
  std::string kept(name);
  std::size_t alone = cp932::LeadByteLeftAlone(name, ".trk");
  if (alone != std::string::npos) kept.erase(alone, 1);
  return cp932::ToUtf8(kept);
}

bool ConsoleTakesUtf8() {
  static const bool utf8 = [] {
    // The locale is asked for its character set only: the program itself
    // keeps the "C" locale, so that nothing else it does depends on it.
    std::string previous = ::setlocale(LC_CTYPE, nullptr);
    bool isUtf8 = false;
    if (const char* locale = ::setlocale(LC_CTYPE, ""); locale != nullptr) {
      const char* set = ::nl_langinfo(CODESET);
      isUtf8 =
          ::strcasecmp(set, "UTF-8") == 0 || ::strcasecmp(set, "UTF8") == 0;
      // A locale that names no character set is what a system with no
      // locale set up at all gives (many containers): a person at its
      // terminal reads UTF-8, while a script reading a pipe gets the bytes.
      std::string_view name = locale;
      if ((name == "C" || name == "POSIX") && ::isatty(STDOUT_FILENO) == 1) {
        isUtf8 = true;
      }
    }
    ::setlocale(LC_CTYPE, previous.c_str());
    return isUtf8;
  }();
  return utf8;
}

bool IsPlainFileName(std::string_view name) {
  return name.find_first_of(std::string_view("/\0", 2)) ==
         std::string_view::npos;
}

std::string FullPathName(std::string_view name) {
  std::error_code ec;
  std::filesystem::path p{std::string(name)};
  std::filesystem::path full = std::filesystem::absolute(p, ec);
  if (ec) full = p;
  return full.lexically_normal().string();
}

bool EnvironmentValue(std::string_view name, std::string& value) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return false;
  value = v;
  return true;
}

void InstallInterruptHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a console read returns EINTR
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
    sigaction(sig, &sa, nullptr);
  // A write beyond the file size limit then fails with EFBIG, and one to a
  // closed pipe with EPIPE, instead of ending the process without a word.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  handlersInstalled = true;
}

Interrupt PendingInterrupt() {
  return static_cast<Interrupt>(pendingInterrupt.load());
}

void DeliverInterrupt(Interrupt event) {
  int none = 0;
  pendingInterrupt.compare_exchange_strong(none, static_cast<int>(event));
}

void ClearInterrupt() { pendingInterrupt.store(0); }

}  // namespace textio::platform

// ---------------------------------------------------------------------------
// Files named in UTF-8: trkexport's inputs and outputs.
// ---------------------------------------------------------------------------
#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace textio::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

SystemError EnterFolder(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  return ::chdir(std::string(name).c_str()) != 0 ? FromErrno(errno)
                                                 : SystemError::None;
}

PathKind KindOfPath(std::string_view name, SystemError& error) {
  error = SystemError::None;
  if (name.find('\0') != std::string_view::npos) {
    error = SystemError::BadName;
    return PathKind::Missing;
  }
  struct stat st;
  if (::stat(std::string(name).c_str(), &st) != 0) {
    error = FromErrno(errno);
    return PathKind::Missing;
  }
  if (S_ISREG(st.st_mode)) return PathKind::File;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

SystemError ListFolderFiles(std::string_view folder,
                            std::vector<std::string>& names) {
  if (folder.find('\0') != std::string_view::npos) return SystemError::BadName;
  std::string path(folder);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return FromErrno(errno);
  if (path.empty() || path.back() != '/') path += '/';
  SystemError result = SystemError::None;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = FromErrno(errno);
      break;
    }
    std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    // d_type is not filled by every file system: ask for the kind then.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      regular = ::stat((path + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.push_back(std::move(name));
  }
  ::closedir(dir);
  return result;
}

OpenResult OpenFileForReading(std::string_view name) {
  OpenResult r;
  int fd = OpenNamed(name, O_RDONLY, r.error);
  if (fd != -1) r.file = Handle(fd);
  r.mode = AccessMode::ReadOnly;
  return r;
}

OpenResult CreateTemporaryFileFor(std::string_view target,
                                  std::string& temporaryName) {
  OpenResult r;
  r.mode = AccessMode::WriteOnly;
  // The process number and a counter make the name; one taken by another
  // file is passed over.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(target) + ".tmp" + std::to_string(::getpid()) +
                    "-" + std::to_string(counter++);
    int fd = OpenNamed(temporaryName, O_WRONLY | O_CREAT | O_EXCL, r.error);
    if (fd != -1) {
      r.file = Handle(fd);
      return r;
    }
    if (r.error != SystemError::AlreadyExists) break;
  }
  temporaryName.clear();
  return r;
}

SystemError SyncFile(FileHandle file) {
  int rc;
  do {
    rc = ::fsync(Fd(file));
  } while (rc == -1 && errno == EINTR);
  // A pipe or a terminal has no disk to sync with.
  if (rc == -1 && errno != EINVAL && errno != EROFS) return FromErrno(errno);
  return SystemError::None;
}

SystemError RenameReplacing(std::string_view from, std::string_view to) {
  if (from.find('\0') != std::string_view::npos ||
      to.find('\0') != std::string_view::npos) {
    return SystemError::BadName;
  }
  return std::rename(std::string(from).c_str(), std::string(to).c_str()) != 0
             ? FromErrno(errno)
             : SystemError::None;
}

SystemError RemoveTemporaryFile(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  return ::unlink(std::string(name).c_str()) != 0 ? FromErrno(errno)
                                                  : SystemError::None;
}

std::string LastErrorMessage() { return std::strerror(errno); }

SystemError WriteErrorText(std::string_view text) {
  return WriteAll(StandardError(), text.data(), text.size()).error;
}

}  // namespace textio::platform
