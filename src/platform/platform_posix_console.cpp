// POSIX console and interrupts: the signals that stand for the console's
// interrupts, the console's wait that they end, and the console's character
// set.
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/platform_testing.h"

namespace platform {
namespace {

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

namespace posix {

bool InterruptedBeforeRead(FileHandle file) {
  if (Fd(file) != STDIN_FILENO || !handlersInstalled) return false;
  return InterruptedWhileWaiting(STDIN_FILENO);
}

bool InterruptedWhileWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (!handlersInstalled) {
    while (::poll(&p, 1, -1) < 0 && RetryAfter(errno)) {
    }
    return pendingInterrupt.load() != 0;
  }
  // The console or a named pipe may block for as long as its other end
  // likes: wait for it with the interrupt signals blocked except inside
  // ppoll, so that an interrupt delivered just before the wait still ends
  // it.
  sigset_t blocked;
  sigset_t previous;
  InterruptSignals(blocked);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  int ready = 0;
  if (pendingInterrupt.load() == 0) {
    ready = ::ppoll(&p, 1, nullptr, &previous);
  }
  bool pollInterrupted = ready < 0 && errno == EINTR;
  // A signal that came while ppoll found the input ready (its end, say) is
  // still pending here: it is delivered as the mask is restored, so the
  // interrupt is looked for only after that, and wins over the input.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pollInterrupted || pendingInterrupt.load() != 0;
}

bool RetryAfter(int e) { return e == EINTR && pendingInterrupt.load() == 0; }

}  // namespace posix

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

namespace {

bool NamesShiftJis(std::string_view set) {
  for (std::string_view name :
       {"SJIS", "SHIFT_JIS", "SHIFT-JIS", "CP932", "WINDOWS-31J", "MS932"}) {
    if (set.size() == name.size() &&
        ::strncasecmp(set.data(), name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ConsoleTakesCp932() {
  static const bool cp932 = [] {
    std::string previous = ::setlocale(LC_CTYPE, nullptr);
    bool shiftJis = false;
    if (::setlocale(LC_CTYPE, "") != nullptr) {
      shiftJis = NamesShiftJis(::nl_langinfo(CODESET));
    } else {
      // A locale the system does not have: its name tells the set.
      const char* name = nullptr;
      for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = ::getenv(variable);
        if (value != nullptr && *value != '\0') {
          name = value;
          break;
        }
      }
      if (name != nullptr) {
        std::string_view locale = name;
        const std::size_t dot = locale.find('.');
        if (dot != std::string_view::npos) {
          std::string_view set = locale.substr(dot + 1);
          set = set.substr(0, set.find('@'));
          shiftJis = NamesShiftJis(set);
        }
      }
    }
    ::setlocale(LC_CTYPE, previous.c_str());
    return shiftJis;
  }();
  return cp932;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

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

void LeaveInterruptsToOtherThreads() {
  sigset_t blocked;
  InterruptSignals(blocked);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

Interrupt PendingInterrupt() {
  return static_cast<Interrupt>(pendingInterrupt.load());
}

void DeliverInterrupt(Interrupt event) {
  int none = 0;
  pendingInterrupt.compare_exchange_strong(none, static_cast<int>(event));
}

void ClearInterrupt() { pendingInterrupt.store(0); }

std::optional<std::uint16_t> UserInterfaceLanguage() { return std::nullopt; }

void PauseInOwnConsoleWindow(std::string_view) {}

}  // namespace platform
