// Whole runs taken down completely, to show that a run does not depend on
// the number of threads that convert it.
#ifndef ROAD2TRK_TESTS_E2E_SAME_RUN_H_
#define ROAD2TRK_TESTS_E2E_SAME_RUN_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/run_converter.h"
#include "support/test_support.h"

namespace testsupport {

using TreeFiles = std::vector<std::pair<std::string, std::string>>;

// Everything a run leaves: its status, output and diagnostics (the working
// folder's path replaced by "<dir>"), and every file and folder of the
// working folder afterwards (folders as "<folder>").
struct RunSnapshot {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

inline std::string ReplaceAll(const std::string& text, const std::string& from,
                              std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, done)) {
    out.append(text, done, at - done);
    out += to;
    done = at + from.size();
  }
  out.append(text, done, std::string::npos);
  return out;
}

// Every file and folder under `folder` by its relative name (with '/'):
// a file's bytes, a folder as "<folder>"; the run log aside.
inline std::map<std::string, std::string> FilesIn(
    const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (IsRunLog(e.path())) continue;
    std::string name =
        std::filesystem::relative(e.path(), folder).generic_string();
    files[name] = e.is_directory() ? "<folder>" : ReadFile(e.path());
  }
  return files;
}

// Writes `files` into a fresh folder and converts it there with the given
// ROAD2TRK_THREADS and ROAD2TRK_WINDOW (none when empty).
inline RunSnapshot RunWith(const TreeFiles& files, std::string_view answer,
                           const std::string& threads,
                           const std::string& window = "") {
  ScratchFolder dir;
  for (const auto& [name, bytes] : files) WriteFile(dir.path() / name, bytes);
  RunOptions options;
  options.threads = threads;
  options.window = window;
  RunResult r =
      RunConverter(ROAD2TRK_BINARY, dir.path().string(), answer, options);
  RunSnapshot s;
  s.status = r.status;
  s.out = r.out;
  s.err = ReplaceAll(r.err, dir.path().string(), "<dir>");
  s.files = FilesIn(dir.path());
  return s;
}

inline void ExpectSameRun(const RunSnapshot& a, const RunSnapshot& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(a.files.size(), b.files.size());
  for (const auto& [name, bytes] : a.files) {
    SCOPED_TRACE(name);
    auto other = b.files.find(name);
    ASSERT_TRUE(other != b.files.end());
    EXPECT_TRUE(bytes == other->second);
  }
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_E2E_SAME_RUN_H_
