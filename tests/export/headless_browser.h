// Runs a page (the map page, an SVG map) in a real browser: Debian's
// chromium, headless, with a fresh profile, a window of 1280 by 800 (or as
// asked) at scale 1, and every host name resolved to nothing (no test touches
// the network). Virtual time lets timers and frames run without waiting for
// them. POSIX only.
//
// The browser is `chromium` from the PATH, or the program that
// ROAD2TRK_CHROMIUM names (setting it to a missing program shows that the
// tests fail, rather than pass, without a browser).
#ifndef ROAD2TRK_TESTS_EXPORT_HEADLESS_BROWSER_H_
#define ROAD2TRK_TESTS_EXPORT_HEADLESS_BROWSER_H_

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rgb_image.h"
#include "support/test_support.h"

namespace testsupport {

struct BrowserRun {
  bool ran = false;    // the browser started and ended with status 0
  std::string out;     // its standard output (the DOM for DumpDom)
  std::string report;  // what went wrong, for a failing test's message
};

inline std::string BrowserProgram() {
  const char* chosen = std::getenv("ROAD2TRK_CHROMIUM");
  return chosen != nullptr && *chosen != '\0' ? chosen : "chromium";
}

// An empty string when the browser can be run, else why not.
inline std::string BrowserMissing() {
  std::string command =
      "command -v " + ShellQuoted(BrowserProgram()) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) return {};
  return BrowserProgram() +
         " is missing: install the Debian package chromium (or name the "
         "browser in ROAD2TRK_CHROMIUM)";
}

// A file: URL of `path` (made absolute), with `fragment` (no '#') if any.
inline std::string FileUrl(const std::filesystem::path& path,
                           const std::string& fragment = {}) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : std::filesystem::absolute(path).lexically_normal().string()) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
        (b >= '0' && b <= '9') || c == '/' || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += Hex[b >> 4];
      url += Hex[b & 0xF];
    }
  }
  if (!fragment.empty()) url += "#" + fragment;
  return url;
}

// `text` percent-encoded for a URL's fragment parameter.
inline std::string UrlEncoded(const std::string& text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
        (b >= '0' && b <= '9') || c == '-' || c == '_' || c == '.') {
      out += c;
    } else {
      out += '%';
      out += Hex[b >> 4];
      out += Hex[b & 0xF];
    }
  }
  return out;
}

// The browser's window, in pixels.
struct BrowserWindow {
  int width = 1280;
  int height = 800;
};

// Runs the browser on `url` with `action` ("--dump-dom", or
// "--screenshot=FILE"), letting the page run for `budgetMs` of virtual
// time; `flags` are further switches (e.g. "--accept-lang=ja"). Its error
// output is kept for the report.
inline BrowserRun RunBrowser(const std::string& url, const std::string& action,
                             int budgetMs = 20000, BrowserWindow window = {},
                             const std::string& flags = {}) {
  BrowserRun run;
  if (std::string missing = BrowserMissing(); !missing.empty()) {
    run.report = missing;
    return run;
  }
  ScratchFolder profile;
  std::string errors = profile / "stderr.txt";
  std::string command =
      ShellQuoted(BrowserProgram()) +
      " --headless --no-sandbox --disable-dev-shm-usage --disable-gpu"
      " --disable-background-networking --disable-component-update"
      " --disable-sync --no-first-run --user-data-dir=" +
      ShellQuoted(profile / "profile") +
      " --window-size=" + std::to_string(window.width) + "," +
      std::to_string(window.height) +
      " --force-device-scale-factor=1"
      " --host-resolver-rules='MAP * ~NOTFOUND'"
      " --virtual-time-budget=" +
      std::to_string(budgetMs) + " " + flags + " " + ShellQuoted(action) + " " +
      ShellQuoted(url) + " 2>" + ShellQuoted(errors);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    run.report = "cannot start " + BrowserProgram();
    return run;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, n);
  int status = pclose(pipe);
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ran) {
    std::string err = ReadFile(errors);
    run.report = BrowserProgram() + " failed (status " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                 "): " + err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
  }
  return run;
}

// The page's document once it ran.
inline BrowserRun DumpDom(const std::string& url, int budgetMs = 20000,
                          const std::string& flags = {}) {
  return RunBrowser(url, "--dump-dom", budgetMs, {}, flags);
}

// A picture of the window as a PNG file.
inline BrowserRun Screenshot(const std::string& url,
                             const std::filesystem::path& png,
                             int budgetMs = 20000, BrowserWindow window = {}) {
  return RunBrowser(url, "--screenshot=" + png.string(), budgetMs, window);
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_HEADLESS_BROWSER_H_
