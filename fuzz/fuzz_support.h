// Shared by the fuzz targets: scratch folders and files, the checks every
// input ends with (no descriptor left open, every channel closed), the
// reference splitting of a file into records, and the layout of track files.
//
// A fault found by a check stops the process with abort(): libFuzzer then
// keeps the input as a crash, and the report names the check.
#ifndef ROAD2TRK_FUZZ_FUZZ_SUPPORT_H_
#define ROAD2TRK_FUZZ_FUZZ_SUPPORT_H_

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "textio/diagnostics.h"

namespace fuzzsupport {

[[noreturn]] inline void Fault(const char* what) {
  __sanitizer_report_error_summary(what);
  std::abort();
}

inline void Require(bool ok, const char* what) {
  if (!ok) Fault(what);
}

// Entries of /proc/self/fd (the listing's own descriptor included, the same
// every time).
inline int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) Fault("cannot list /proc/self/fd");
  int n = 0;
  while (::readdir(dir) != nullptr) ++n;
  ::closedir(dir);
  return n;
}

// The end of every input: the run closed every file it opened (the count of
// descriptors is back to `before`), and the channel registry holds nothing
// EndRun would have to close.
inline void CheckEverythingClosed(int before) {
  Require(OpenDescriptors() == before,
          "a file descriptor was left open after the input");
  (void)textio::EndRun();
}

// Writes `bytes` to `path`, creating its folders; false when refused.
inline bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd == -1) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// A fresh folder under the system's temporary folder.
inline std::string MakeTemporaryFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "road2trk-fuzz-XXXXXX")
          .string();
  if (::mkdtemp(pattern.data()) == nullptr) Fault("mkdtemp failed");
  return pattern;
}

// The fuzzer process's own folder for its input files, made on first use
// and removed with everything in it when the process ends.
inline const std::string& ProcessFolder() {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string& folder = *new std::string([] {
    std::string made = MakeTemporaryFolder();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ProcessFolder(), ec);
    });
    return made;
  }());
  return folder;
}

// A fresh folder under the system's temporary folder, made the working
// directory while the object lives; removed with everything in it after.
class WorkingFolder {
 public:
  WorkingFolder() {
    path_ = MakeTemporaryFolder();
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec);
    if (ec || ::chdir(path_.c_str()) != 0) Fault("cannot enter the folder");
  }
  ~WorkingFolder() {
    if (::chdir(previous_.c_str()) != 0) Fault("cannot leave the folder");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

// The records of a file as a reader must see them: the bytes up to each line
// feed, a carriage return directly before it dropped; a last line without a
// line feed is a record too (its final carriage return kept); a record that
// is the single byte 26 ends the file.
inline std::vector<std::string_view> SplitRecords(std::string_view bytes) {
  std::vector<std::string_view> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t lf = bytes.find('\n', at);
    std::string_view record;
    if (lf == std::string_view::npos) {
      record = bytes.substr(at);
      at = bytes.size();
    } else {
      record = bytes.substr(at, lf - at);
      if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
      at = lf + 1;
    }
    if (record == "\x1a") break;
    records.push_back(record);
  }
  return records;
}

// Track file layout. The five header lines of a new file.
inline constexpr std::string_view TrackHeader =
    "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
    "WGS84\r\n";

// A fixed-point field of `width` columns with 7 decimals: blanks, an
// optional minus, integer digits, the point and seven digits; or all
// asterisks.
inline bool IsFixedField(std::string_view f) {
  if (f.find_first_not_of('*') == std::string_view::npos) return true;
  std::size_t i = f.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (f[i] == '-') ++i;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
  if (i + 8 != f.size() || f[i] != '.') return false;
  return f.substr(i + 1).find_first_not_of("0123456789") ==
         std::string_view::npos;
}

// Checks `bytes` as a sequence of whole segments: each an empty line, "H  "
// with an 80-byte title, an empty line, then vertex lines "T  N" (10
// columns) " E" (11 columns). Every line ends in CR LF. With `tornAllowed`
// the last line may stop anywhere (a write the system refused part-way);
// its bytes must still be a beginning of a line of its kind.
inline bool AreWholeSegments(std::string_view bytes, bool tornAllowed) {
  constexpr std::size_t TitleLine = 3 + 80 + 2;
  constexpr std::size_t VertexLine = 4 + 10 + 2 + 11 + 2;
  // A prefix of `want` (all of it unless torn): `bytes` ends inside it.
  auto matches = [&](std::string_view want) {
    if (bytes.size() >= want.size()) return bytes.starts_with(want);
    return tornAllowed && want.starts_with(bytes);
  };
  while (!bytes.empty()) {
    // The segment's header: "\r\nH  " title "\r\n\r\n".
    if (!matches("\r\nH  ")) return false;
    if (bytes.size() < 2 + TitleLine + 2) {
      return tornAllowed && (bytes.size() < 2 + TitleLine ||
                             std::string_view("\r\n\r\n")
                                 .starts_with(bytes.substr(2 + 3 + 80)));
    }
    if (bytes.substr(2 + 3 + 80, 4) != "\r\n\r\n") return false;
    bytes.remove_prefix(2 + TitleLine + 2);
    while (bytes.starts_with("T")) {
      if (bytes.size() < VertexLine) {
        return tornAllowed && std::string_view("T  N").starts_with(bytes.substr(
                                  0, std::min<std::size_t>(bytes.size(), 4)));
      }
      std::string_view line = bytes.substr(0, VertexLine);
      if (!line.starts_with("T  N") || line.substr(14, 2) != " E" ||
          !line.ends_with("\r\n") || !IsFixedField(line.substr(4, 10)) ||
          !IsFixedField(line.substr(16, 11))) {
        return false;
      }
      bytes.remove_prefix(VertexLine);
    }
  }
  return true;
}

// A track file this run created: the header, then whole segments.
inline bool IsNewTrackFile(std::string_view bytes, bool tornAllowed) {
  if (bytes.size() < TrackHeader.size()) {
    return tornAllowed && TrackHeader.starts_with(bytes);
  }
  return bytes.starts_with(TrackHeader) &&
         AreWholeSegments(bytes.substr(TrackHeader.size()), tornAllowed);
}

// The regular files of the working folder (not of its sub-folders).
inline std::vector<std::string> FilesHere() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  }
  return names;
}

}  // namespace fuzzsupport

#endif  // ROAD2TRK_FUZZ_FUZZ_SUPPORT_H_
