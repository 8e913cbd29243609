// The progress of a long export, for a person watching a terminal: once the
// export has run for a second, one line on standard error,
// "trkexport: F of T files, V vertices" (F files of T read, V vertices
// handed to the writer, in this reading of the files; counts grouped in
// thousands), rewritten in place at most ten times a second and erased at
// the end, so that nothing of it stays. An export that reads the files
// twice (the maps, or a --bbox survey first) counts up twice. Nothing is
// shown when standard error is no terminal.
#ifndef ROAD2TRK_EXPORT_PROGRESS_LINE_H_
#define ROAD2TRK_EXPORT_PROGRESS_LINE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "export/track_exporter.h"

namespace trkexport {

// "trkexport: 812 of 2,553 files, 6,412,003 vertices".
std::string ProgressText(std::size_t done, std::size_t files,
                         std::uint64_t vertices);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  // `shown`: whether standard error is a terminal. The export starts now.
  explicit ProgressLine(bool shown) : ProgressLine(shown, Clock::now()) {}
  ProgressLine(bool shown, Clock::time_point start);
  // Draws the line when it is due; FileDone and VertexDone ask often.
  void Tick();
  // Erases the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool Shown() const { return shown_; }
  // A reading of `files` files begins.
  void BeginReading(std::size_t files);
  void FileDone() {
    ++done_;
    Tick();
  }
  void VertexDone() {
    if ((++vertices_ & 0xFFFF) == 0) Tick();
  }
  // Erases the line, if it is shown, so that another line can be written
  // (ReportError does this first).
  void Erase();

  // The line of the export in progress, if there is one.
  static ProgressLine* Current() { return current_; }

  // Implementation details follow.
  // Where the line goes and what the time is: standard error and the
  // steady clock unless a test says.
  void SetWriter(void (*write)(const std::string&)) { write_ = write; }
  void SetClock(Clock::time_point (*now)()) { now_ = now; }

 private:
  static ProgressLine* current_;
  bool shown_;
  Clock::time_point start_;
  Clock::time_point drawn_{};
  std::size_t files_ = 0;
  std::size_t done_ = 0;
  std::uint64_t vertices_ = 0;
  std::size_t width_ = 0;  // of the line on the terminal; 0: none there
  void (*write_)(const std::string&);
  Clock::time_point (*now_)() = Clock::now;
};

// Hands a reading on to `next` and counts its vertices on `line`.
class ProgressCount final : public TrackVisitor {
 public:
  ProgressCount(TrackVisitor& next, ProgressLine& line)
      : next_(next), line_(line) {}
  void SegmentOffset(std::uint64_t offset) override {
    next_.SegmentOffset(offset);
  }
  void BeginSegment(std::string_view title) override {
    next_.BeginSegment(title);
  }
  void AddVertex(const VertexText& vertex) override {
    next_.AddVertex(vertex);
    line_.VertexDone();
  }
  void EndSegment() override { next_.EndSegment(); }

 private:
  TrackVisitor& next_;
  ProgressLine& line_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_PROGRESS_LINE_H_
