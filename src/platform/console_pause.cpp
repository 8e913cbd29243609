#include "platform/console_pause.h"

namespace platform {

bool PausesAtEnd(const ConsoleWindowState& console,
                 std::optional<std::string_view> noPause) {
  if (noPause && *noPause == "1") return false;
  return console.processes == 1 && console.windowVisible &&
         console.streamsAreConsole && !console.closeEventSeen;
}

std::string_view PauseLine() { return "Press Enter to close this window.\r\n"; }

}  // namespace platform
