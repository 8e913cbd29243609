// Commands of the system's shell run by the tests that check a result with
// a real client (PROJ, GDAL, GPSBabel, librsvg, a browser). POSIX only.
#ifndef ROAD2TRK_TESTS_SUPPORT_SHELL_COMMAND_H_
#define ROAD2TRK_TESTS_SUPPORT_SHELL_COMMAND_H_

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

// The shell's quoting of `text`.
inline std::string ShellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// What a command gave: its exit status (-1 when it did not exit) and its
// standard output.
struct Command {
  int status;
  std::string out;
};

inline Command RunShell(const std::string& command) {
  Command c{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return c;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    c.out.append(buffer, n);
  }
  const int st = pclose(pipe);
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return c;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_SHELL_COMMAND_H_
