// Runs the road2trk executable as a child process in a given working folder,
// feeding its standard input and collecting its output and exit status.
#ifndef ROAD2TRK_TESTS_SUPPORT_RUN_CONVERTER_H_
#define ROAD2TRK_TESTS_SUPPORT_RUN_CONVERTER_H_

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#endif

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;  // exit status, or -1 when ended by a signal (or killed)
  int signal = 0;   // the ending signal, if any
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  // Runs in the child before exec (to set limits, say).
  std::function<void()> inChild;
  // Called once, with the child's process id, when its input is fed and its
  // first byte on standard output has come: the program is then running and
  // has its interrupt handlers in place. It may signal the child or feed a
  // file the child reads; the child's output is collected after it returns
  // (POSIX only).
  std::function<void(int pid)> whenStarted;
  // Leaves standard input open after the input is fed, like a console whose
  // operator has not answered yet.
  bool keepInputOpen = false;
  // ROAD2TRK_THREADS and ROAD2TRK_WINDOW for the child when not empty (else
  // it inherits the test's own environment).
  std::string threads;
  std::string window;
  // The child's locale (LC_ALL), so that what it writes on the console does
  // not depend on the caller's (POSIX only); null leaves LC_ALL unset.
  const char* locale = "C";
  // Further variables for the child, set after the above (nothing: unset).
  // ROAD2TRK_LANG is never inherited: the child's language is the test's
  // choice.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // With keepInputOpen: closes standard input as soon as whenStarted has
  // returned (an operator who ends the input right after an interrupt).
  bool closeInputWhenStarted = false;
  // The command line's arguments after the program's name.
  std::vector<std::string> arguments;
  // Standard error is a terminal (a pseudo-terminal that passes the bytes
  // as written) instead of a pipe (POSIX only).
  bool errorOnTerminal = false;
};

// Runs `binary` in `folder` with `input` on standard input.
#ifdef _WIN32
// Windows: the child is started with pipes for its standard streams; signals
// and code run in the child are not available (tests that need them skip).
inline RunResult RunConverter(const std::string& binary,
                              const std::string& folder, std::string_view input,
                              const RunOptions& options = {}) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    std::abort();
  }
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  // The child inherits the environment as it is when it starts.
  auto setting = [](const wchar_t* name, const std::string& value) {
    if (!value.empty()) {
      SetEnvironmentVariableW(name,
                              std::wstring(value.begin(), value.end()).c_str());
    }
  };
  setting(L"ROAD2TRK_THREADS", options.threads);
  setting(L"ROAD2TRK_WINDOW", options.window);
  SetEnvironmentVariableW(L"ROAD2TRK_LANG", nullptr);
  for (const auto& [name, value] : options.environment) {
    setting(std::wstring(name.begin(), name.end()).c_str(),
            value.value_or(std::string()));
  }
  std::wstring exe = std::filesystem::path(binary).wstring();
  std::wstring commandLine = L"\"" + exe + L"\"";
  // Arguments in quotes; the tests' arguments hold no quote mark and end in
  // no backslash.
  for (const std::string& argument : options.arguments) {
    commandLine += L" \"" + std::filesystem::path(argument).wstring() + L"\"";
  }
  std::wstring cwd = std::filesystem::path(folder).wstring();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      0, nullptr, cwd.c_str(), &si, &pi)) {
    std::abort();
  }
  if (!options.threads.empty())
    SetEnvironmentVariableW(L"ROAD2TRK_THREADS", nullptr);
  if (!options.window.empty())
    SetEnvironmentVariableW(L"ROAD2TRK_WINDOW", nullptr);
  for (const auto& [name, value] : options.environment) {
    SetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(),
                            nullptr);
  }
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  RunResult r;
  auto drain = [](HANDLE h, std::string* into) {
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) {
      into->append(buf, got);
    }
  };
  std::thread outReader(drain, outRead, &r.out);
  std::thread errReader(drain, errRead, &r.err);
  DWORD wrote = 0;
  if (!input.empty()) {
    WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &wrote,
              nullptr);
  }
  if (!options.keepInputOpen) CloseHandle(inWrite);
  // A run that does not end is ended, and the test fails, rather than the
  // whole suite waiting for it.
  constexpr DWORD RunLimitMs = 120000;
  bool ended = WaitForSingleObject(pi.hProcess, RunLimitMs) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  outReader.join();
  errReader.join();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  r.status = ended ? static_cast<int>(code) : -1;
  if (!ended) r.err += "[the run did not end within 120 s]";
  if (options.keepInputOpen) CloseHandle(inWrite);
  CloseHandle(outRead);
  CloseHandle(errRead);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return r;
}
#else
inline RunResult RunConverter(const std::string& binary,
                              const std::string& folder, std::string_view input,
                              const RunOptions& options = {}) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  // A terminal's two ends: the child writes on `terminal`, the test reads
  // what it wrote from `screen`.
  int screen = -1;
  int terminal = -1;
  if (options.errorOnTerminal) {
    screen = posix_openpt(O_RDWR | O_NOCTTY);
    if (screen < 0 || grantpt(screen) != 0 || unlockpt(screen) != 0) {
      std::abort();
    }
    terminal = open(ptsname(screen), O_RDWR | O_NOCTTY);
    termios mode;
    if (terminal < 0 || tcgetattr(terminal, &mode) != 0) std::abort();
    cfmakeraw(&mode);
    if (tcsetattr(terminal, TCSANOW, &mode) != 0) std::abort();
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(terminal != -1 ? terminal : err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (terminal != -1) {
      close(terminal);
      close(screen);
    }
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!options.threads.empty()) {
      setenv("ROAD2TRK_THREADS", options.threads.c_str(), 1);
    }
    if (!options.window.empty()) {
      setenv("ROAD2TRK_WINDOW", options.window.c_str(), 1);
    }
    if (options.locale != nullptr) {
      setenv("LC_ALL", options.locale, 1);
    } else {
      unsetenv("LC_ALL");
    }
    unsetenv("ROAD2TRK_LANG");
    for (const auto& [name, value] : options.environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (options.inChild) options.inChild();
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& argument : options.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  bool started = false;  // whenStarted was called
  bool seenOutput = false;
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (terminal != -1) {
    // The terminal's end reports the end of input once the child has gone.
    close(terminal);
    close(err[0]);
    err[0] = screen;
  }
  signal(SIGPIPE, SIG_IGN);
  // Feed the input, then read both outputs until they close.
  std::size_t fed = 0;
  int keptInput = -1;
  auto inputDone = [&] {
    if (options.keepInputOpen) {
      keptInput = in[1];
    } else {
      close(in[1]);
    }
    in[1] = -1;
  };
  if (input.empty()) inputDone();
  RunResult r;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (in[1] != -1) fds[n++] = {in[1], POLLOUT, 0};
    if (!started && seenOutput && in[1] == -1) {
      started = true;
      if (options.whenStarted) options.whenStarted(static_cast<int>(pid));
      if (options.closeInputWhenStarted && keptInput != -1) {
        close(keptInput);
        keptInput = -1;
      }
    }
    if (poll(fds, static_cast<nfds_t>(n), -1) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      char buf[65536];
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], input.data() + fed, input.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if (w < 0 || fed == input.size()) inputDone();
        continue;
      }
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == out[0];
      if (got <= 0) {
        (isOut ? outOpen : errOpen) = false;
      } else {
        (isOut ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
        if (isOut) seenOutput = true;
      }
    }
  }
  if (in[1] != -1) close(in[1]);
  if (keptInput != -1) close(keptInput);
  close(out[0]);
  close(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

// Waits until the process `pid` has taken every byte written into the pipe
// or FIFO `pipeFd` (if not -1) and every thread of it sleeps in the system:
// the program then waits for more input, at a moment the test knows. False
// when that does not happen within a minute.
inline bool WaitUntilAsleep(int pid, int pipeFd = -1) {
  namespace fs = std::filesystem;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  for (int attempt = 0; attempt < 60000; ++attempt) {
    int unread = 0;
    bool asleep =
        pipeFd == -1 || (ioctl(pipeFd, FIONREAD, &unread) == 0 && unread == 0);
    std::error_code ec;
    fs::directory_iterator it(tasks, ec);
    if (ec) return false;  // the process has gone
    for (; asleep && !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // "tid (name) state ...": the state follows the last parenthesis.
      std::ifstream statFile(it->path() / "stat");
      std::string stat((std::istreambuf_iterator<char>(statFile)), {});
      std::size_t close = stat.rfind(')');
      char state = close != std::string::npos && close + 2 < stat.size()
                       ? stat[close + 2]
                       : '?';
      if (state == 'Z' || state == 'X') return false;  // it has ended
      asleep = state == 'S';
    }
    if (asleep && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

#endif

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_RUN_CONVERTER_H_
