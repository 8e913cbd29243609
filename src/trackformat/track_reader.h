// Reading a track file as road2trk writes it (its layout in
// track_format.h), lines ending in CR LF or LF. Anything else is an error
// naming the line; a last line without its end (a write that a crash
// stopped part-way) is an error of the whole file.
#ifndef ROAD2TRK_TRACKFORMAT_TRACK_READER_H_
#define ROAD2TRK_TRACKFORMAT_TRACK_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trackformat/track_format.h"

namespace trackformat {

// Receives a track file's segments in file order. The views live only for
// the call.
class TrackVisitor {
 public:
  virtual ~TrackVisitor() = default;
  // Where the segment that begins next lies: the offset in its file of its
  // title line's first byte. ReadTrackFile tells it just before
  // BeginSegment; a visitor that reads nothing back leaves it.
  virtual void SegmentOffset(std::uint64_t /*offset*/) {}
  // `title`: the title's code page 932 bytes, trailing blanks removed.
  virtual void BeginSegment(std::string_view title) = 0;
  virtual void AddVertex(const VertexText& vertex) = 0;
  virtual void EndSegment() = 0;
};

// Why a file is not a track file, or could not be read.
struct ReadFailure {
  std::uint64_t line = 0;  // 1 for the first line; 0 for the whole file
  // In the console's language (messages/trkexport_text.h, the rows after
  // ExportText::Interrupted); a system's reason inside it stays its own.
  std::string message;
};

// Checks the lines of one track file in order and hands its segments to a
// visitor. Used by ReadTrackFile; tests feed it lines directly.
class TrackParser {
 public:
  explicit TrackParser(TrackVisitor& visitor) : visitor_(visitor) {}
  // One line without its line end (a CR before the LF already removed);
  // `offset`: where it begins in its file (SegmentOffset), 0 where lines
  // come from no file.
  [[nodiscard]] std::optional<ReadFailure> Line(std::string_view line,
                                                std::uint64_t offset = 0);
  // The end of the file.
  [[nodiscard]] std::optional<ReadFailure> Finish();
  std::uint64_t LinesRead() const { return lineNumber_; }

 private:
  enum class State { Header, SegmentOrEnd, Title, BlankAfterTitle, Vertices };
  TrackVisitor& visitor_;
  State state_ = State::Header;
  int headerLines_ = 0;
  std::uint64_t lineNumber_ = 0;
};

// Reads the file `path` (a name for the platform module) whole, a window of
// 1 MiB at a time: a line longer than half of it is refused as "line too
// long", so memory stays bounded whatever the file.
[[nodiscard]] std::optional<ReadFailure> ReadTrackFile(std::string_view path,
                                                       TrackVisitor& visitor);

}  // namespace trackformat

#endif  // ROAD2TRK_TRACKFORMAT_TRACK_READER_H_
