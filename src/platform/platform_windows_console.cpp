// Windows console and interrupts: the console's control events, reads that
// an interrupt can end, the console's code page for the run, and the pause
// at the end of a run in a window of its own.
#include <cstdlib>
#include <cstring>

#include "platform/console_pause.h"
#include "platform/platform.h"
#include "platform/platform_testing.h"
#include "platform/platform_windows.h"

namespace platform {
namespace {

using windows::ShiftJis;

volatile LONG pendingInterrupt = 0;
// Set for good by a window-CLOSE, logoff or shutdown event: the window is
// going, and nothing waits for Enter in it.
volatile LONG closeEventSeen = 0;
bool handlersInstalled = false;
UINT savedOutputCodePage = 0;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  LONG event;
  switch (type) {
    case CTRL_C_EVENT:
      event = static_cast<LONG>(Interrupt::ControlC);
      break;
    case CTRL_BREAK_EVENT:
      event = static_cast<LONG>(Interrupt::ControlBreak);
      break;
    default:
      event = static_cast<LONG>(Interrupt::WindowClose);
      InterlockedExchange(&closeEventSeen, 1);
      break;
  }
  InterlockedCompareExchange(&pendingInterrupt, event, 0);
  if (event == static_cast<LONG>(Interrupt::WindowClose)) {
    // The system ends the process when this returns: give the main thread
    // the time to write the diagnostic and close every file first.
    Sleep(4000);
  }
  return TRUE;
}

// One read of standard input, or of a file that may wait without end (a
// pipe, a FIFO, a device), made on a thread of its own so that the main
// thread can act on an interrupt while the operator has not answered or the
// writer has not written (such a read cannot be interrupted from outside).
struct InputRead {
  HANDLE input = nullptr;
  DWORD want = 0;
  DWORD got = 0;
  DWORD error = 0;
  char bytes[64 * 1024];
};

DWORD WINAPI ReadInputThread(LPVOID param) {
  auto* read = static_cast<InputRead*>(param);
  if (!ReadFile(read->input, read->bytes, read->want, &read->got, nullptr)) {
    read->error = GetLastError();
  }
  return 0;
}

void RestoreOutputCodePage() {
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

}  // namespace

namespace windows {

bool ReadsInterruptibly(HANDLE h) {
  return handlersInstalled && (h == GetStdHandle(STD_INPUT_HANDLE) ||
                               GetFileType(h) != FILE_TYPE_DISK);
}

TransferResult ReadInterruptibly(HANDLE h, char* buffer, DWORD want) {
  auto* read = new InputRead;
  read->input = h;
  read->want =
      want < sizeof read->bytes ? want : static_cast<DWORD>(sizeof read->bytes);
  HANDLE thread = CreateThread(nullptr, 0, ReadInputThread, read, 0, nullptr);
  if (thread == nullptr) {
    delete read;
    return {0, SystemError::Other};
  }
  while (WaitForSingleObject(thread, 20) == WAIT_TIMEOUT) {
    if (pendingInterrupt != 0) {
      // The read stays pending on its own buffer; the run is ending.
      CloseHandle(thread);
      return {0, SystemError::Interrupted};
    }
  }
  CloseHandle(thread);
  TransferResult r{read->got, SystemError::None};
  if (read->error == ERROR_BROKEN_PIPE || read->error == ERROR_HANDLE_EOF) {
    r = {0, SystemError::None};
  } else if (read->error != 0) {
    r = {0, FromLastError(read->error)};
  } else {
    std::memcpy(buffer, read->bytes, read->got);
  }
  delete read;
  return r;
}

}  // namespace windows

bool ConsoleTakesUtf8() { return false; }

bool ConsoleTakesCp932() { return false; }

bool StandardErrorIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void InstallInterruptHandlers() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  handlersInstalled = true;
  // The dialogue is Shift-JIS: a console showing another code page is
  // switched to 932 for the run and switched back at its end.
  DWORD mode;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (savedOutputCodePage == 0 && GetConsoleMode(out, &mode)) {
    UINT current = GetConsoleOutputCP();
    if (current != ShiftJis && SetConsoleOutputCP(ShiftJis)) {
      savedOutputCodePage = current;
      std::atexit(RestoreOutputCodePage);
    }
  }
}

// The console's events come on a thread of their own: nothing to do.
void LeaveInterruptsToOtherThreads() {}

Interrupt PendingInterrupt() {
  return static_cast<Interrupt>(pendingInterrupt);
}

void DeliverInterrupt(Interrupt event) {
  InterlockedCompareExchange(&pendingInterrupt, static_cast<LONG>(event), 0);
}

void ClearInterrupt() { InterlockedExchange(&pendingInterrupt, 0); }

namespace {

// True when the standard handle `which` is the console the process is
// attached to.
bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

ConsoleWindowState ThisConsole() {
  ConsoleWindowState state;
  DWORD processes[2];
  state.processes = GetConsoleProcessList(processes, 2);
  HWND window = GetConsoleWindow();
  state.windowVisible = window != nullptr && IsWindowVisible(window);
  state.streamsAreConsole = IsConsole(STD_INPUT_HANDLE) &&
                            IsConsole(STD_OUTPUT_HANDLE) &&
                            IsConsole(STD_ERROR_HANDLE);
  state.closeEventSeen = closeEventSeen != 0;
  return state;
}

}  // namespace

std::optional<std::uint16_t> UserInterfaceLanguage() {
  return static_cast<std::uint16_t>(GetUserDefaultUILanguage());
}

void PauseInOwnConsoleWindow(std::string_view line) {
  std::string noPause;
  const bool noPauseSet = EnvironmentValue("ROAD2TRK_NO_PAUSE", noPause);
  if (!PausesAtEnd(ThisConsole(), noPauseSet
                                      ? std::optional<std::string_view>(noPause)
                                      : std::nullopt)) {
    return;
  }
  // The handler makes an interrupt end the wait rather than the process,
  // which so ends with the status the run decided. An interrupt that ended
  // the run is done with; keys typed during the run do not answer.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  ClearInterrupt();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  std::wstring wide(line.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
      static_cast<int>(wide.size()))));
  DWORD wrote = 0;
  WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(),
                static_cast<DWORD>(wide.size()), &wrote, nullptr);
  // The console gives a line once Enter ends it.
  char bytes[256];
  for (;;) {
    TransferResult r = windows::ReadInterruptibly(input, bytes, sizeof bytes);
    if (r.error != SystemError::None || r.count == 0 ||
        std::memchr(bytes, '\n', r.count) != nullptr) {
      return;
    }
  }
}

}  // namespace platform
