#include "platform/console_pause.h"

namespace platform {

bool PausesAtEnd(const ConsoleWindowState& console,
                 std::optional<std::string_view> noPause) {
  if (noPause && *noPause == "1") return false;
  return console.processes == 1 && console.windowVisible &&
         console.streamsAreConsole && !console.closeEventSeen;
}

}  // namespace platform
