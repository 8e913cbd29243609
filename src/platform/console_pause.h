// The pause at the end of a run started in a console window of its own (a
// double-click on the program, a folder dropped on it): such a window closes
// with the program, before anyone could read the run's last lines. Plain
// code, built and tested everywhere; the Windows console files gather what
// it decides on.
#ifndef ROAD2TRK_PLATFORM_CONSOLE_PAUSE_H_
#define ROAD2TRK_PLATFORM_CONSOLE_PAUSE_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The console the program runs in, as the system shows it at the run's end.
struct ConsoleWindowState {
  // The processes attached to the console, the program included; 0 without
  // a console. 1: no shell or script started the program in its console.
  std::uint32_t processes = 0;
  // The console has a window and it is visible (not that of a scheduled
  // task or a service, which nobody sees).
  bool windowVisible = false;
  // Standard input, output and error are all that console: none redirected
  // to a file or a pipe.
  bool streamsAreConsole = false;
  // A window-CLOSE, logoff or shutdown event came: the window is going.
  bool closeEventSeen = false;
};

// True when the run ends by waiting for Enter: a visible window of its own
// whose three standard streams are its console, no window-CLOSE, logoff or
// shutdown event seen, and `noPause` (the value of ROAD2TRK_NO_PAUSE,
// nothing when it is not set) other than "1".
bool PausesAtEnd(const ConsoleWindowState& console,
                 std::optional<std::string_view> noPause);

}  // namespace platform

#endif  // ROAD2TRK_PLATFORM_CONSOLE_PAUSE_H_
