// Runs a page in a real browser: Debian's chromium, headless, with a fresh
// profile, a window of 1280 by 800 at scale 1, and every host name resolved
// to nothing (no test touches the network). Virtual time lets timers and
// frames run without waiting for them. POSIX only.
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
#include <sstream>
#include <string>

#include "test_support.h"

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

// Runs the browser on `url` with `action` ("--dump-dom", or
// "--screenshot=FILE"), letting the page run for `budgetMs` of virtual
// time. Its error output is kept for the report.
inline BrowserRun RunBrowser(const std::string& url, const std::string& action,
                             int budgetMs = 20000) {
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
      " --no-first-run --user-data-dir=" +
      ShellQuoted(profile / "profile") +
      " --window-size=1280,800 --force-device-scale-factor=1"
      " --host-resolver-rules='MAP * ~NOTFOUND'"
      " --virtual-time-budget=" +
      std::to_string(budgetMs) + " " + ShellQuoted(action) + " " +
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
inline BrowserRun DumpDom(const std::string& url, int budgetMs = 20000) {
  return RunBrowser(url, "--dump-dom", budgetMs);
}

// A picture of the window, 1280 by 800, as a PNG file.
inline BrowserRun Screenshot(const std::string& url,
                             const std::filesystem::path& png,
                             int budgetMs = 20000) {
  return RunBrowser(url, "--screenshot=" + png.string(), budgetMs);
}

// An 8-bit RGB picture read from a PNG by a converter to binary PPM (such
// as tests/export/png_to_ppm.py, run with python3).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::string pixels;  // RGB, row by row
  // "#rrggbb" of the pixel at (x, y).
  std::string ColourAt(int x, int y) const {
    std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x)) *
        3;
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x",
                  static_cast<unsigned char>(pixels[at]),
                  static_cast<unsigned char>(pixels[at + 1]),
                  static_cast<unsigned char>(pixels[at + 2]));
    return hex;
  }
};

// Reads `png` through `converter`; an empty image when that fails.
inline RgbImage ReadPng(const std::filesystem::path& png,
                        const std::string& converter) {
  RgbImage image;
  std::filesystem::path ppm = png;
  ppm.replace_extension(".ppm");
  std::string command = "python3 " + ShellQuoted(converter) + " " +
                        ShellQuoted(png.string()) + " " +
                        ShellQuoted(ppm.string());
  if (std::system(command.c_str()) != 0) return image;
  std::string data = ReadFile(ppm);
  std::istringstream header(data);
  std::string magic;
  int depth = 0;
  header >> magic >> image.width >> image.height >> depth;
  std::size_t size = static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height) * 3;
  if (magic != "P6" || depth != 255 || data.size() < size) return {};
  image.pixels = data.substr(data.size() - size);
  return image;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_HEADLESS_BROWSER_H_
