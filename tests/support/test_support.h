// Helpers shared by the tests: a scratch folder and whole-file reads and
// writes.
#ifndef ROAD2TRK_TESTS_SUPPORT_TEST_SUPPORT_H_
#define ROAD2TRK_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path p = std::filesystem::temp_directory_path() /
                                ("road2trk-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(p)) {
        path_ = p;
        return;
      }
    }
    std::abort();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const {
    return (path_ / name).lexically_normal().string();
  }

 private:
  std::filesystem::path path_;
};

// Standard error captured by GoogleTest. On Windows GoogleTest reads it back
// in text mode, which turns each CR LF into LF: the CR is put back, so that
// tests compare the bytes the program wrote (it writes no lone LF).
inline std::string CapturedStderr() {
  std::string text = testing::internal::GetCapturedStderr();
#ifdef _WIN32
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
#else
  return text;
#endif
}

// The run log a run leaves in its output folder: its lines carry the time of
// each run, so checks that compare whole folders pass it over.
inline constexpr std::string_view RunLogFileName = "road2trk-runs.txt";
inline bool IsRunLog(const std::filesystem::path& path) {
  return path.filename() == RunLogFileName;
}

inline void WriteFile(const std::filesystem::path& path,
                      std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_TEST_SUPPORT_H_
