#include "platform/console_pause.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A window of its own as a double-click or a dropped folder gives it.
constexpr ConsoleWindowState OwnWindow = {.processes = 1,
                                          .windowVisible = true,
                                          .streamsAreConsole = true,
                                          .closeEventSeen = false};

ConsoleWindowState With(void (*change)(ConsoleWindowState&)) {
  ConsoleWindowState state = OwnWindow;
  change(state);
  return state;
}

struct PauseCase {
  const char* what;
  ConsoleWindowState console;
  std::optional<std::string_view> noPause;
  bool pauses;
};

TEST(PausesAtEndTest, OnlyAVisibleWindowOfItsOwnWithEveryStreamOnIt) {
  const PauseCase cases[] = {
      {"double-click", OwnWindow, std::nullopt, true},
      {"ROAD2TRK_NO_PAUSE other than 1", OwnWindow, "0", true},
      {"ROAD2TRK_NO_PAUSE empty", OwnWindow, "", true},
      {"ROAD2TRK_NO_PAUSE=1", OwnWindow, "1", false},
      {"ROAD2TRK_NO_PAUSE= 1", OwnWindow, " 1", true},
      {"started from a console or script",
       With([](ConsoleWindowState& s) { s.processes = 2; }), std::nullopt,
       false},
      {"no console at all",
       With([](ConsoleWindowState& s) { s.processes = 0; }), std::nullopt,
       false},
      {"hidden window (a scheduled task)",
       With([](ConsoleWindowState& s) { s.windowVisible = false; }),
       std::nullopt, false},
      {"a stream redirected",
       With([](ConsoleWindowState& s) { s.streamsAreConsole = false; }),
       std::nullopt, false},
      {"window-CLOSE, logoff or shutdown",
       With([](ConsoleWindowState& s) { s.closeEventSeen = true; }),
       std::nullopt, false},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PausesAtEnd(c.console, c.noPause), c.pauses);
  }
}

}  // namespace
}  // namespace platform
