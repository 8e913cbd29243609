// The pause at the end of a run in a console window of its own, as a
// double-click gives it: each run here gets a new console (with a window
// under Wine's X11 driver). The test attaches to that console only while the
// run waits for its first answer, keeps handles of its screen and keyboard,
// and lets go before answering, so that the run ends with its console to
// itself; it then reads the screen and types as a person would.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

const wchar_t PauseLine[] = L"Press Enter to close this window.";
// A run that has not ended after this long has hung: the test stops it.
constexpr DWORD HangGuardMs = 120000;

// The program's full path, taken while the working folder is the one the
// test started in (its path may be relative to that drive).
std::wstring FullPath(const char* path) {
  std::wstring wide(path, path + std::char_traits<char>::length(path));
  wchar_t full[4096];
  DWORD n = GetFullPathNameW(wide.c_str(), 4096, full, nullptr);
  return std::wstring(full, n);
}
const std::wstring Road2trk = FullPath(ROAD2TRK_BINARY);
const std::wstring Sample = FullPath(ROAD2TRK_SAMPLE);

struct Folder {
  Folder() {
    std::random_device random;
    path = fs::temp_directory_path() /
           ("road2trk-pause-" + std::to_string(random()));
    fs::create_directory(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// A process started with a console of its own.
class OwnConsoleRun {
 public:
  // Starts `arguments` of road2trk in `folder`; `command` replaces road2trk
  // when given. With `redirected`, standard output and error go to the null
  // device.
  OwnConsoleRun(const fs::path& folder, const std::wstring& arguments,
                bool redirected = false, const std::wstring& command = {}) {
    std::wstring line = command.empty() ? L"\"" + Road2trk + L"\" " + arguments
                                        : command + L" " + arguments;
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE null = INVALID_HANDLE_VALUE;
    if (redirected) {
      null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
      start.dwFlags = STARTF_USESTDHANDLES;
      start.hStdInput = null;
      start.hStdOutput = null;
      start.hStdError = null;
    }
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr,
                              redirected, CREATE_NEW_CONSOLE, nullptr,
                              folder.wstring().c_str(), &start, &process_);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  }
  ~OwnConsoleRun() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    if (keyboard_ != INVALID_HANDLE_VALUE) CloseHandle(keyboard_);
  }

  bool Started() const { return started_; }

  // Takes handles of the run's console and leaves it again. Made while the
  // run waits for its answer, so that it is alone in its console at its end.
  bool TakeConsole() {
    FreeConsole();
    bool attached = false;
    for (int i = 0; i < 1000 && !attached; ++i) {
      attached = AttachConsole(process_.dwProcessId);
      if (!attached) Sleep(10);
    }
    if (!attached) return false;
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    keyboard_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    FreeConsole();
    return screen_ != INVALID_HANDLE_VALUE && keyboard_ != INVALID_HANDLE_VALUE;
  }

  // Types `text` on the console's keyboard ('\r' is Enter; "\x03", held
  // with Ctrl, is control-C).
  void Type(std::wstring_view text) {
    for (wchar_t c : text) {
      INPUT_RECORD keys[2] = {};
      for (int i = 0; i < 2; ++i) {
        KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
        keys[i].EventType = KEY_EVENT;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.uChar.UnicodeChar = c;
        key.wVirtualKeyCode = c == L'\r'     ? VK_RETURN
                              : c == L'\x03' ? static_cast<WORD>('C')
                                             : static_cast<WORD>(c);
        if (c == L'\x03') key.dwControlKeyState = LEFT_CTRL_PRESSED;
      }
      DWORD written = 0;
      WriteConsoleInputW(keyboard_, keys, 2, &written);
    }
  }

  // The console's text, a line per row without its trailing blanks.
  std::wstring Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return {};
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(
          screen_, row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
      std::wstring_view line(row.data(), read);
      line = line.substr(0, line.find_last_not_of(L' ') + 1);
      text.append(line).append(L"\n");
    }
    return text;
  }

  // Waits until the screen shows `text` while the run goes on; false when
  // the run ended first (or hung).
  bool WaitForScreen(std::wstring_view text) {
    for (DWORD waited = 0; waited < HangGuardMs; waited += 20) {
      if (Screen().find(text) != std::wstring::npos) return true;
      if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) {
        return Screen().find(text) != std::wstring::npos;
      }
    }
    return false;
  }

  // The row the cursor stands in, and the last row that holds `text`.
  SHORT CursorRow() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(screen_, &info);
    return info.dwCursorPosition.Y;
  }
  SHORT RowOf(std::wstring_view text) const {
    const std::wstring screen = Screen();
    const std::size_t at = screen.rfind(text);
    SHORT row = 0;
    for (std::size_t i = 0; i < at && at != std::wstring::npos; ++i) {
      if (screen[i] == L'\n') ++row;
    }
    return row;
  }

  bool Running() const {
    return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
  }

  // The run's exit status once it ended by itself; STILL_ACTIVE when it
  // hung.
  DWORD Status() const {
    WaitForSingleObject(process_.hProcess, HangGuardMs);
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  HANDLE keyboard_ = INVALID_HANDLE_VALUE;
};

// Sets an environment variable that runs started meanwhile inherit.
class Environment {
 public:
  Environment(const wchar_t* name, const wchar_t* value) : name_(name) {
    SetEnvironmentVariableW(name, value);
  }
  ~Environment() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

// A double-click in the data folder: the run asks, converts, and its window
// stays with the pause line until Enter. Meanwhile its folder's lock is gone:
// a second run there is not refused.
TEST(ConsolePauseTest, WindowOfItsOwnWaitsForEnterWithTheFolderFree) {
  Folder data;
  fs::copy(Sample, data.path, fs::copy_options::recursive);
  OwnConsoleRun first(data.path, L"");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.TakeConsole());
  first.Type(L"1\r");
  ASSERT_TRUE(first.WaitForScreen(PauseLine));
  EXPECT_TRUE(first.Running());
  // The pause line comes last, after everything the run wrote (the summary
  // line of a console among it), its line ended.
  std::wstring screen = first.Screen();
  EXPECT_NE(screen.find(L"data sets"), std::wstring::npos);
  screen.erase(screen.find_last_not_of(L'\n') + 1);
  EXPECT_EQ(screen.substr(screen.rfind(L'\n') + 1), PauseLine);
  EXPECT_EQ(first.CursorRow(), first.RowOf(PauseLine) + 1);
  // The window as a person sees it, for the test's log.
  std::string shown(screen.size() * 3, '\0');
  shown.resize(static_cast<std::size_t>(WideCharToMultiByte(
      CP_UTF8, 0, screen.data(), static_cast<int>(screen.size()), shown.data(),
      static_cast<int>(shown.size()), nullptr, nullptr)));
  std::printf("The first run's window at its pause:\n%s\n", shown.c_str());
  EXPECT_FALSE(fs::exists(data.path / "road2trk.lock"));

  OwnConsoleRun second(data.path, L"--unnamed write", /*redirected=*/true);
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.Status(), 0u);

  EXPECT_TRUE(first.Running());
  first.Type(L"\r");
  EXPECT_EQ(first.Status(), 0u);
}

// The status is decided before the pause: a run that failed (no dir1.txt:
// 29) still ends with it when an interrupt ends the wait.
TEST(ConsolePauseTest, InterruptAtThePauseKeepsTheRunsStatus) {
  Folder empty;
  OwnConsoleRun run(empty.path, L"");
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.TakeConsole());
  run.Type(L"1\r");
  ASSERT_TRUE(run.WaitForScreen(PauseLine));
  EXPECT_NE(run.Screen().find(L"road2trk: severe (29)"), std::wstring::npos);
  run.Type(L"\x03");
  EXPECT_EQ(run.Status(), 29u);
}

// No pause: with ROAD2TRK_NO_PAUSE=1, with a stream redirected, or under a
// shell that shares the console. Each run ends by itself.
TEST(ConsolePauseTest, NoPauseWhenTurnedOffRedirectedOrUnderAShell) {
  Folder empty;
  {
    Environment off(L"ROAD2TRK_NO_PAUSE", L"1");
    OwnConsoleRun run(empty.path, L"");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.TakeConsole());
    run.Type(L"1\r");
    EXPECT_EQ(run.Status(), 29u);
  }
  {
    OwnConsoleRun run(empty.path, L"--unnamed write", /*redirected=*/true);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Status(), 29u);
  }
  {
    OwnConsoleRun run(empty.path, L"/c \"\"" + Road2trk + L"\" --version\"",
                      false, L"cmd.exe");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Status(), 0u);
  }
}

}  // namespace
