// POSIX files named in UTF-8: trkexport's inputs and outputs, its arguments
// and its messages. The names go to the system as they are given.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_posix.h"

namespace platform {

using posix::Fd;
using posix::FromErrno;
using posix::Handle;
using posix::OpenNamed;

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool IsSystemHelpRequest(std::string_view) { return false; }

SystemError EnterFolder(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  return ::chdir(std::string(name).c_str()) != 0 ? FromErrno(errno)
                                                 : SystemError::None;
}

std::optional<std::string> FullFolderName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string full = FullPathName(name);
  if (full.empty() || full.front() != '/') return std::nullopt;
  if (full.back() != '/') full += '/';
  return full;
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

OpenResult OpenInputByUtf8Name(std::string_view name) {
  OpenResult r;
  int fd = OpenNamed(name, O_RDONLY, r.error);
  if (fd != -1) r.file = Handle(fd);
  r.mode = AccessMode::ReadOnly;
  return r;
}

OpenResult CreateTemporaryFileFor(std::string_view target,
                                  std::string& temporaryName) {
  OpenResult r;
  r.mode = AccessMode::ReadWrite;
  // The process number and a counter make the name; one taken by another
  // file is passed over.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(target) + ".tmp" + std::to_string(::getpid()) +
                    "-" + std::to_string(counter++);
    int fd = OpenNamed(temporaryName, O_RDWR | O_CREAT | O_EXCL, r.error);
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
  } while (rc == -1 && posix::RetryAfter(errno));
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

SystemError RemoveByUtf8Name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  return ::unlink(std::string(name).c_str()) != 0 ? FromErrno(errno)
                                                  : SystemError::None;
}

SystemError CreateTemporaryFolderFor(std::string_view target,
                                     std::string& temporaryName) {
  static unsigned counter = 0;
  if (target.find('\0') != std::string_view::npos) return SystemError::BadName;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(target) + ".tmp" + std::to_string(::getpid()) +
                    "-" + std::to_string(counter++);
    if (::mkdir(temporaryName.c_str(), 0777) == 0) return SystemError::None;
    if (errno != EEXIST) {
      SystemError refused = FromErrno(errno);
      temporaryName.clear();
      return refused;
    }
  }
  temporaryName.clear();
  return SystemError::AlreadyExists;
}

SystemError CreateFolderByUtf8Name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  return ::mkdir(std::string(name).c_str(), 0777) != 0 ? FromErrno(errno)
                                                       : SystemError::None;
}

OpenResult CreateFileByUtf8Name(std::string_view name) {
  OpenResult r;
  int fd = OpenNamed(name, O_WRONLY | O_CREAT | O_EXCL, r.error);
  if (fd != -1) r.file = Handle(fd);
  r.mode = AccessMode::WriteOnly;
  return r;
}

SystemError RenameFolder(std::string_view from, std::string_view to) {
  if (from.find('\0') != std::string_view::npos ||
      to.find('\0') != std::string_view::npos) {
    return SystemError::BadName;
  }
  // rename() would put the folder in place of an empty folder of that name.
  struct stat st;
  if (::lstat(std::string(to).c_str(), &st) == 0) {
    return SystemError::AlreadyExists;
  }
  return std::rename(std::string(from).c_str(), std::string(to).c_str()) != 0
             ? FromErrno(errno)
             : SystemError::None;
}

SystemError RemoveFolderTree(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return SystemError::BadName;
  std::string path(name);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return FromErrno(errno);
  if (path.back() != '/') path += '/';
  SystemError first = SystemError::None;
  std::vector<std::string> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string entryName(entry->d_name);
    if (entryName != "." && entryName != "..") {
      entries.push_back(std::move(entryName));
    }
  }
  ::closedir(dir);
  for (const std::string& entry : entries) {
    std::string child = path + entry;
    struct stat st;
    SystemError refused = SystemError::None;
    if (::lstat(child.c_str(), &st) != 0) {
      refused = FromErrno(errno);
    } else if (S_ISDIR(st.st_mode)) {
      refused = RemoveFolderTree(child);
    } else if (::unlink(child.c_str()) != 0) {
      refused = FromErrno(errno);
    }
    if (first == SystemError::None) first = refused;
  }
  if (::rmdir(std::string(name).c_str()) != 0 && first == SystemError::None) {
    first = FromErrno(errno);
  }
  return first;
}

SystemError WriteErrorText(std::string_view text) {
  return WriteMessageText(StandardError(), text);
}

SystemError WriteMessageText(FileHandle stream, std::string_view text) {
  return WriteAll(stream, text.data(), text.size()).error;
}

}  // namespace platform
