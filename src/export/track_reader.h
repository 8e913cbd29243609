// Reading a track file as road2trk writes it.
//
// The layout: five header lines ("H  COORDINATE SYSTEM", "U  LAT LON DEG",
// an empty line, "H  R DATUM", "M  G WGS84"), then any number of segments,
// each an empty line, "H  " and the segment's title, an empty line and one
// vertex line per vertex: "T  N", the latitude right-aligned in 10 places,
// " E", the longitude right-aligned in 11 places (27 bytes in all). Lines
// end in CR LF or LF. Anything else is an error naming the line; a last
// line without its end (a write that a crash stopped part-way) is an error
// of the whole file.
#ifndef ROAD2TRK_EXPORT_TRACK_READER_H_
#define ROAD2TRK_EXPORT_TRACK_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trkexport {

// One vertex as the file writes it: decimal degrees, the digits exactly as
// in the file without their leading blanks ("43.5839772", "9.5000000",
// "-0.1234567").
struct VertexText {
  std::string_view latitude;
  std::string_view longitude;
};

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

enum class VertexCheck {
  Valid,
  Malformed,   // not the vertex layout, or a field that holds no number
               // ("**********" where the value did not fit)
  OutOfRange,  // latitude outside -90..90, longitude outside -180..180
               // (180 itself excluded, as GPX wants)
};
// Splits a vertex line into its two numbers. A number is an optional minus,
// digits without a leading zero (but "0" itself), then an optional point
// and digits: the form GPX, JSON and SVG all take as it is.
VertexCheck ParseVertexLine(std::string_view line, VertexText& vertex);

// The title of a segment's title line: "H  " and the title, whose
// trailing blanks are removed. False when the line is no title line.
bool ParseTitleLine(std::string_view line, std::string_view& title);

// The failure of a file whose last line lacks its end.
inline constexpr char CutLastLineMessage[] =
    "the last line is cut short (the file ends without CR LF)";

// Reads the file `path` (a name for the platform module) whole, a window of
// 1 MiB at a time: a line longer than half of it is refused as "line too
// long", so memory stays bounded whatever the file.
[[nodiscard]] std::optional<ReadFailure> ReadTrackFile(std::string_view path,
                                                       TrackVisitor& visitor);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_TRACK_READER_H_
