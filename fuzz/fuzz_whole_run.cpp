// Fuzzes a whole run. The input is split at each "@@@@" into, in order:
//   the console answer,
//   dir1.txt,
//   f/dir2.txt,
//   f/s/road/road.atr,
//   f/s/road/roadntwk.arc,
//   Road.trk, a track file left by an earlier run (none when absent),
//   a control: C, B, W or H delivers control-C, control-BREAK or a window
//     close (SIGTERM, SIGHUP) before the run; digits set a file size limit
//     of that many bytes beyond the input's size for the run.
// The run goes in a fresh working folder with the answer on standard input;
// standard output and standard error are kept. Afterwards:
//   - every track file is whole: a new one its header and whole segments,
//     Road.trk its old bytes and whole segments after them (the last line
//     may be cut only by the size limit);
//   - unless interrupted, the console shows the dialogue and the echo lines
//     of the folders and sub-folders in list order;
//   - standard error holds the diagnostics of the exit status: none but
//     error-level ones after a normal end, else one severe line of that
//     number (or the interrupt's line) as the last;
//   - the input files are as they were;
//   - the same input run again in the same process, in another folder, gives
//     the same status, console, diagnostics and files: nothing of one run
//     stays behind for the next.
//
// The list files are made safe before the run: every ".." loses its second
// point, and a folder line that is empty or begins with a blank, '/' or '\'
// gets a letter in front, so that no path leaves the working folder. They
// keep their first 16 lines: the tree stays tiny, and a run's work (folders
// times sub-folders) stays within the fuzzer's time limit.
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "driver/run_batch.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/platform_testing.h"
#include "textio/diagnostics.h"
#include "textio/text_field.h"

namespace {

using fuzzsupport::Require;

constexpr std::string_view Separator = "@@@@";
constexpr std::string_view ExistingTrack = "Road.trk";

// The console answer of the runs, outside the working folder.
std::string answerPath;
// The start-up dialogue, as the tests hold it.
std::string dialogue;

std::vector<std::string_view> SplitParts(std::string_view bytes) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = bytes.find(Separator);
    if (at == std::string_view::npos) {
      parts.push_back(bytes);
      return parts;
    }
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + Separator.size());
  }
}

constexpr int MaxListLines = 16;

// The first MaxListLines lines of a list.
std::string_view FirstLines(std::string_view list) {
  std::size_t at = 0;
  for (int n = 0; n < MaxListLines && at < list.size(); ++n) {
    std::size_t lf = list.find('\n', at);
    at = lf == std::string_view::npos ? list.size() : lf + 1;
  }
  return list.substr(0, at);
}

std::string WithoutDoublePoints(std::string_view list) {
  std::string safe(FirstLines(list));
  for (std::size_t i = 1; i < safe.size(); ++i) {
    if (safe[i] == '.' && safe[i - 1] == '.') safe[i] = '_';
  }
  return safe;
}

// The folder list with every folder name relative and not empty.
std::string SafeFolderList(std::string_view list) {
  list = FirstLines(list);
  std::string safe;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t lf = list.find('\n', at);
    std::string_view line = list.substr(
        at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (lf == std::string_view::npos && line.empty()) break;
    std::string_view record = line;
    if (lf != std::string_view::npos && record.ends_with('\r')) {
      record.remove_suffix(1);
    }
    if (record.empty() || record[0] == ' ' || record[0] == '/' ||
        record[0] == '\\') {
      safe += 'd';
    }
    safe += line;
    if (lf == std::string_view::npos) break;
    safe += '\n';
    at = lf + 1;
  }
  return WithoutDoublePoints(safe);
}

// While it lives: standard input from the answer file; standard output and
// standard error into pipes, each drained by a thread of its own (a pipe,
// unlike a file, is not subject to the run's file size limit).
class Console {
 public:
  Console() {
    Redirect(0, ::open(answerPath.c_str(), O_RDONLY | O_CLOEXEC));
    for (std::size_t i = 0; i < 2; ++i) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) fuzzsupport::Fault("pipe2 failed");
      Redirect(static_cast<int>(i) + 1, ends[1]);
      readEnds_[i] = ends[0];
      drains_[i] = std::thread(Drain, ends[0], &captured_[i]);
    }
  }
  ~Console() { Finish(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Puts the three back; what the run wrote to standard output and error.
  const std::string& Output() {
    Finish();
    return captured_[0];
  }
  const std::string& Error() {
    Finish();
    return captured_[1];
  }

 private:
  void Redirect(int fd, int to) {
    const auto i = static_cast<std::size_t>(fd);
    saved_[i] = ::dup(fd);
    if (saved_[i] == -1 || to == -1 || ::dup2(to, fd) == -1) {
      fuzzsupport::Fault("cannot set up the console");
    }
    ::close(to);
  }
  static void Drain(int fd, std::string* into) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        return;
      }
    }
  }
  void Finish() {
    if (finished_) return;
    finished_ = true;
    // The last write ends close here: the drains see the end.
    for (std::size_t i = 0; i < 3; ++i) {
      if (::dup2(saved_[i], static_cast<int>(i)) == -1) {
        fuzzsupport::Fault("cannot restore the console");
      }
      ::close(saved_[i]);
    }
    for (std::size_t i = 0; i < 2; ++i) {
      drains_[i].join();
      ::close(readEnds_[i]);
    }
  }

  std::array<int, 3> saved_{};
  std::array<int, 2> readEnds_{};
  std::array<std::thread, 2> drains_;
  std::array<std::string, 2> captured_;
  bool finished_ = false;
};

// The run installs its own interrupt handlers: the fuzzer's are put back
// after it, and an interrupt meant for the fuzzer that the run took is
// delivered again.
constexpr std::array<int, 5> RunSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM,
                                           SIGXFSZ};
class SignalState {
 public:
  SignalState() {
    for (std::size_t i = 0; i < RunSignals.size(); ++i) {
      ::sigaction(RunSignals[i], nullptr, &saved_[i]);
    }
  }
  ~SignalState() {
    for (std::size_t i = 0; i < RunSignals.size(); ++i) {
      ::sigaction(RunSignals[i], &saved_[i], nullptr);
    }
  }
  SignalState(const SignalState&) = delete;
  SignalState& operator=(const SignalState&) = delete;

 private:
  std::array<struct sigaction, RunSignals.size()> saved_{};
};

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// What a run leaves: its exit status, console, diagnostics (the working
// folder's path replaced by "<work>") and the working folder's files.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Runs the converter as its entry does: the exit status and the console.
void Run(std::string_view control, std::size_t inputSize, bool& limited,
         Outcome& outcome) {
  int status = 0;
  int signal = 0;
  rlim_t limit = 0;
  if (!control.empty()) {
    switch (control[0]) {
      case 'C':
        signal = SIGINT;
        break;
      case 'B':
        signal = SIGQUIT;
        break;
      case 'W':
        signal = SIGTERM;
        break;
      case 'H':
        signal = SIGHUP;
        break;
      default:
        for (std::size_t i = 0; i < control.size() && i < 9; ++i) {
          if (control[i] < '0' || control[i] > '9') break;
          limited = true;
          limit = limit * 10 + static_cast<rlim_t>(control[i] - '0');
        }
        break;
    }
  }
  platform::Interrupt foreign = platform::Interrupt::None;
  {
    Console console;
    SignalState signals;
    platform::ClearInterrupt();
    if (signal != 0) {
      platform::InstallInterruptHandlers();
      ::raise(signal);
    }
    try {
      if (limited) {
        // The limit leaves room for libFuzzer to save the input as a crash.
        FileSizeLimit sizeLimit(limit + inputSize);
        driver::RunBatch();
        status = textio::EndRun();
      } else {
        driver::RunBatch();
        status = textio::EndRun();
      }
    } catch (const textio::RunEnded& ended) {
      status = ended.status;
    }
    if (signal == 0) foreign = platform::PendingInterrupt();
    platform::ClearInterrupt();
    outcome.out = console.Output();
    outcome.err = console.Error();
  }
  // An interrupt that came from outside during the run: delivered again to
  // the fuzzer's own handlers.
  switch (foreign) {
    case platform::Interrupt::None:
      break;
    case platform::Interrupt::ControlC:
      ::raise(SIGINT);
      break;
    case platform::Interrupt::ControlBreak:
      ::raise(SIGQUIT);
      break;
    default:
      ::raise(SIGTERM);
      break;
  }
  outcome.status = status;
}

// Every line of standard error is a diagnostic ending in CR LF; error-level
// ones (63) may come anywhere; a run that did not end normally ends with its
// severe diagnostic, whose number is the exit status (then perhaps the line
// of the failing record), or with the interrupt's line.
void CheckDiagnostics(std::string_view err, int status, std::string_view work) {
  std::vector<std::string_view> lines;
  while (!err.empty()) {
    const std::size_t end = err.find("\r\n");
    Require(end != std::string_view::npos,
            "standard error holds a line without CR LF");
    lines.push_back(err.substr(0, end));
    err.remove_prefix(end + 2);
  }
  constexpr std::string_view Tag = "road2trk: ";
  // One more line may say why a severe diagnostic happened: the system's
  // message, the failing record's line, where a road name was read.
  if (lines.size() >= 2 && lines.back().starts_with(Tag)) {
    const std::string_view rest = lines.back().substr(Tag.size());
    if (!rest.starts_with("severe (") && !rest.starts_with("error (")) {
      Require(status != 0 && status != 200 && status != 1 && status != 2,
              "a second line without a severe diagnostic");
      Require(!rest.empty(), "an empty second line");
      lines.pop_back();
    }
  }
  std::string last;
  if (status == textio::Aborting || status == 1 || status == 2) {
    last = std::string(Tag) + "error (200): program aborting due to " +
           (status == textio::Aborting ? "control-C"
            : status == 1              ? "control-BREAK"
                                       : "window-CLOSE") +
           " event";
  } else if (status != 0) {
    const std::string_view message = textio::DiagnosticMessage(status);
    Require(!message.empty(), "an exit status that is no diagnostic");
    last = std::string(Tag) + "severe (" + std::to_string(status) +
           "): " + std::string(message.substr(0, message.find('%')));
  }
  if (!last.empty()) {
    Require(!lines.empty() && lines.back().starts_with(last),
            "the last diagnostic does not match the exit status");
    // The list files lead nowhere outside the working folder, and a track
    // file's name is checked for separators (43) before it is used.
    const std::string_view line = lines.back();
    const std::size_t unitAt = line.find(", unit ");
    const std::size_t fileAt = line.find(", file ", unitAt);
    if (unitAt != std::string_view::npos && fileAt != std::string_view::npos) {
      const std::string_view unit =
          line.substr(unitAt + 7, fileAt - unitAt - 7);
      const std::string_view file = line.substr(fileAt + 7);
      if (unit == "10" || unit == "11" || unit == "20" ||
          (unit == "30" && status != textio::FileNameError)) {
        Require(file.starts_with(std::string(work) + "/"),
                "a diagnostic names a file outside the working folder");
      }
    }
    lines.pop_back();
  }
  const std::string errorLevel =
      std::string(Tag) + "error (63): output conversion error, unit ";
  for (std::string_view line : lines) {
    Require(line.starts_with(errorLevel),
            "a diagnostic other than an error-level one before the last");
  }
}

// The console: the start-up dialogue, then one echo line for every folder
// reached (its list line's first 40 bytes) and, after each, one for every
// sub-folder reached (two blanks, then its first 40 bytes). The folder lines
// never begin with a blank (see SafeFolderList), the sub-folder lines always
// do.
void CheckConsole(std::string_view out, std::string_view folderList) {
  Require(out.starts_with(dialogue), "the console does not show the dialogue");
  out.remove_prefix(dialogue.size());
  const std::vector<std::string_view> folders =
      fuzzsupport::SplitRecords(folderList);
  std::size_t folder = 0;
  while (!out.empty()) {
    Require(out.size() >= 42, "the console holds a torn echo line");
    if (out.starts_with("  ")) {
      Require(folder > 0 && out.size() >= 44 && out.substr(42, 2) == "\r\n",
              "a sub-folder's echo line is not 42 bytes and CR LF");
      out.remove_prefix(44);
      continue;
    }
    Require(folder < folders.size() &&
                out.substr(0, 40) ==
                    textio::TextField(40, folders[folder]).view() &&
                out.substr(40, 2) == "\r\n",
            "a folder's echo line is not its list line's first 40 bytes");
    ++folder;
    out.remove_prefix(42);
  }
}

std::string ReplaceAll(std::string text, std::string_view from,
                       std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

Outcome RunInFolder(const std::vector<std::string_view>& parts,
                    std::size_t size) {
  auto part = [&](std::size_t i) {
    return i < parts.size() ? parts[i] : std::string_view();
  };
  fuzzsupport::WorkingFolder work;
  const std::pair<std::string, std::string> inputs[] = {
      {"dir1.txt", SafeFolderList(part(1))},
      {"f/dir2.txt", WithoutDoublePoints(part(2))},
      {"f/s/road/road.atr", std::string(part(3))},
      {"f/s/road/roadntwk.arc", std::string(part(4))}};
  bool written = fuzzsupport::WriteWholeFile(answerPath, part(0));
  for (const auto& [name, bytes] : inputs) {
    written = written && fuzzsupport::WriteWholeFile(name, bytes);
  }
  const bool existing = parts.size() > 5;
  if (existing) {
    written = written &&
              fuzzsupport::WriteWholeFile(std::string(ExistingTrack), part(5));
  }
  Require(written, "cannot write the tree");

  Outcome outcome;
  bool limited = false;
  Run(part(6), size, limited, outcome);
  for (const auto& [name, bytes] : inputs) {
    Require(fuzzsupport::ReadWholeFile(name) == bytes,
            "the run changed one of its input files");
  }
  // Diagnostics name files by their full path, which holds the folder's
  // name as the system gives it.
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  CheckDiagnostics(outcome.err, outcome.status, here);
  // An interrupt delivered before the run ends it before the dialogue is
  // whole.
  if (outcome.status != textio::Aborting && outcome.status != 1 &&
      outcome.status != 2) {
    CheckConsole(outcome.out, inputs[0].second);
  }
  outcome.err = ReplaceAll(outcome.err, here, "<work>");

  // A write refused at the file size limit leaves no track file torn: a file
  // created for the arc is removed, any other cut back before the segment.
  for (const std::string& name : fuzzsupport::FilesHere()) {
    std::string bytes = fuzzsupport::ReadWholeFile(name);
    if (name == "road2trk-runs.txt") {
      // The run log: its lines hold the run's start time, so it is looked
      // at for its first line alone and left out of what two runs compare.
      Require(bytes.starts_with("started\tfolder\tsub-folder\t"),
              "the run log does not begin with its header");
      continue;
    }
    if (name == "dir1.txt" || name == "dir2.txt") {
    } else if (existing && name == ExistingTrack) {
      Require(bytes.starts_with(part(5)), "the earlier track file lost bytes");
      if (part(5).empty() && !bytes.empty()) {
        // Found empty, it gets the header before its first segment, as a
        // new file does.
        Require(fuzzsupport::IsNewTrackFile(bytes, false),
                "the earlier, empty track file is not a header and whole "
                "segments");
      } else {
        Require(fuzzsupport::AreWholeSegments(
                    std::string_view(bytes).substr(part(5).size()), false),
                "the earlier track file got more than whole segments");
      }
    } else {
      Require(fuzzsupport::IsNewTrackFile(bytes, false),
              "a track file is not a header and whole segments");
    }
    outcome.files.emplace(name, std::move(bytes));
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Sanitizer reports go to the standard error the fuzzer started with, also
  // while a run's standard error is a file.
  const int reports = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (reports != -1) {
    __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t{reports}));
  }
  // The console is compared with the dialogue's bytes, which it shows as
  // they are in the C locale whatever the fuzzer's own.
  ::setenv("LC_ALL", "C", 1);
  answerPath = fuzzsupport::ProcessFolder() + "/answer";
  dialogue = fuzzsupport::ReadWholeFile(ROAD2TRK_DIALOGUE);
  if (dialogue.empty()) fuzzsupport::Fault("cannot read the dialogue");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string_view> parts =
      SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  const int before = fuzzsupport::OpenDescriptors();
  const Outcome first = RunInFolder(parts, size);
  fuzzsupport::CheckEverythingClosed(before);
  const Outcome second = RunInFolder(parts, size);
  fuzzsupport::CheckEverythingClosed(before);
  Require(first == second, "the same input run again gave another outcome");
  return 0;
}
