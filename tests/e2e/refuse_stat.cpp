// Loaded into a run (LD_PRELOAD) to make the system refuse to tell the
// size of one file: fstat of a descriptor open on a file whose name ends in
// the value of REFUSE_STAT_OF fails with EIO. Everything else passes
// through.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(int fd) {
  const char* suffix = std::getenv("REFUSE_STAT_OF");
  if (suffix == nullptr || *suffix == '\0') return false;
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const std::size_t s = std::strlen(suffix);
  return static_cast<std::size_t>(n) >= s &&
         std::strcmp(target + n - s, suffix) == 0;
}

}  // namespace

extern "C" {

int fstat(int fd, struct stat* st) {
  if (Refused(fd)) {
    errno = EIO;
    return -1;
  }
  using Real = int (*)(int, struct stat*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fstat"));
  return real(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  if (Refused(fd)) {
    errno = EIO;
    return -1;
  }
  using Real = int (*)(int, struct stat64*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fstat64"));
  return real(fd, st);
}

}  // extern "C"
