// What the POSIX files of the platform module share: errno as SystemError,
// descriptors, opening a name, and the console's wait that an interrupt ends.
#ifndef ROAD2TRK_PLATFORM_PLATFORM_POSIX_H_
#define ROAD2TRK_PLATFORM_PLATFORM_POSIX_H_

#include <string_view>

#include "platform/platform.h"

namespace platform::posix {

// The errno value `e` with its kind.
SystemError FromErrno(int e);

inline int Fd(FileHandle file) { return static_cast<int>(file.value); }
inline FileHandle Handle(int fd) { return FileHandle{fd}; }

// open(2) with a NUL-terminated copy of the name; a name holding a NUL byte
// would be cut short by the system, so it is refused. -1 and `error` set
// when the open fails.
int OpenNamed(std::string_view name, int flags, SystemError& error);

// Before a read of `file`: once the interrupt handlers are installed, a read
// of standard input first waits for its input or an interrupt, whichever
// comes first. True when an interrupt came (the read is not made).
[[nodiscard]] bool InterruptedBeforeRead(FileHandle file);

// Waits until the descriptor `fd` has input, its end or an error to give,
// or an interrupt comes (once the interrupt handlers are installed),
// whichever is first. True when an interrupt came.
[[nodiscard]] bool InterruptedWhileWaiting(int fd);

// True when a call that failed with `e` is to be made again: it was
// interrupted by a signal and no interrupt waits to end the run.
bool RetryAfter(int e);

}  // namespace platform::posix

#endif  // ROAD2TRK_PLATFORM_PLATFORM_POSIX_H_
