#include "export/track_reader.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace trkexport {
namespace {

constexpr std::string_view HeaderLines[] = {
    "H  COORDINATE SYSTEM", "U  LAT LON DEG", "", "H  R DATUM", "M  G WGS84"};

constexpr std::size_t VertexLineLength = 27;
constexpr std::size_t LatitudeStart = 4;  // after "T  N"
constexpr std::size_t LatitudeWidth = 10;
constexpr std::size_t LongitudeStart = 16;  // after " E"
constexpr std::size_t LongitudeWidth = 11;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number of the form described in the header, right-aligned in `field`.
// Gives its digits and compares it with `limit` degrees: true when its
// magnitude is below the limit, or equal to it and `limitIncluded`.
bool ReadNumber(std::string_view field, std::string_view& digits, bool& inRange,
                int limit, bool limitIncluded) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  digits = field.substr(i);
  if (i < field.size() && field[i] == '-') ++i;
  std::size_t integerStart = i;
  int integer = 0;
  while (i < field.size() && IsDigit(field[i])) {
    if (integer < 1000) integer = integer * 10 + (field[i] - '0');
    ++i;
  }
  std::size_t integerDigits = i - integerStart;
  if (integerDigits == 0) return false;
  if (integerDigits > 1 && field[integerStart] == '0') return false;
  bool fractionZero = true;
  if (i < field.size() && field[i] == '.') {
    ++i;
    std::size_t fractionStart = i;
    while (i < field.size() && IsDigit(field[i])) {
      if (field[i] != '0') fractionZero = false;
      ++i;
    }
    if (i == fractionStart) return false;
  }
  if (i != field.size()) return false;
  inRange = integer < limit || (integer == limit && fractionZero &&
                                (limitIncluded || digits[0] == '-'));
  return true;
}

}  // namespace

VertexCheck ParseVertexLine(std::string_view line, VertexText& vertex) {
  if (line.size() != VertexLineLength || line.substr(0, 4) != "T  N" ||
      line.substr(14, 2) != " E") {
    return VertexCheck::Malformed;
  }
  bool latitudeInRange = false;
  bool longitudeInRange = false;
  if (!ReadNumber(line.substr(LatitudeStart, LatitudeWidth), vertex.latitude,
                  latitudeInRange, 90, true) ||
      !ReadNumber(line.substr(LongitudeStart, LongitudeWidth), vertex.longitude,
                  longitudeInRange, 180, false)) {
    return VertexCheck::Malformed;
  }
  return latitudeInRange && longitudeInRange ? VertexCheck::Valid
                                             : VertexCheck::OutOfRange;
}

bool ParseTitleLine(std::string_view line, std::string_view& title) {
  if (line.substr(0, 3) != "H  ") return false;
  title = line.substr(3);
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  return true;
}

std::optional<ReadFailure> TrackParser::Line(std::string_view line,
                                             std::uint64_t offset) {
  ++lineNumber_;
  auto fail = [&](const char* message) {
    return std::optional<ReadFailure>(ReadFailure{lineNumber_, message});
  };
  switch (state_) {
    case State::Header:
      if (line != HeaderLines[headerLines_]) {
        return fail(lineNumber_ == 1 ? "not a track file (no track file header)"
                                     : "malformed track file header");
      }
      if (++headerLines_ == 5) state_ = State::SegmentOrEnd;
      return std::nullopt;
    case State::SegmentOrEnd:
      if (!line.empty()) return fail("empty line expected before a segment");
      state_ = State::Title;
      return std::nullopt;
    case State::Title: {
      std::string_view title;
      if (!ParseTitleLine(line, title)) {
        return fail("segment title line expected");
      }
      visitor_.SegmentOffset(offset);
      visitor_.BeginSegment(title);
      state_ = State::BlankAfterTitle;
      return std::nullopt;
    }
    case State::BlankAfterTitle:
      if (!line.empty())
        return fail("empty line expected after a segment title");
      state_ = State::Vertices;
      return std::nullopt;
    case State::Vertices: {
      if (line.empty()) {
        visitor_.EndSegment();
        state_ = State::Title;
        return std::nullopt;
      }
      VertexText vertex;
      switch (ParseVertexLine(line, vertex)) {
        case VertexCheck::Valid:
          visitor_.AddVertex(vertex);
          return std::nullopt;
        case VertexCheck::OutOfRange:
          return fail("vertex outside the range of latitude and longitude");
        case VertexCheck::Malformed:
          break;
      }
      return fail("malformed vertex line");
    }
  }
  return std::nullopt;
}

std::optional<ReadFailure> TrackParser::Finish() {
  switch (state_) {
    case State::Header:
      if (lineNumber_ == 0)
        return ReadFailure{0, "empty file, not a track file"};
      return ReadFailure{lineNumber_, "file ends inside its header"};
    case State::SegmentOrEnd:
      return std::nullopt;
    case State::Vertices:
      visitor_.EndSegment();
      return std::nullopt;
    case State::Title:
    case State::BlankAfterTitle:
      return ReadFailure{lineNumber_, "file ends inside a segment header"};
  }
  return std::nullopt;
}

std::optional<ReadFailure> ReadTrackFile(std::string_view path,
                                         TrackVisitor& visitor) {
  platform::OpenResult opened = platform::OpenInputByUtf8Name(path);
  if (opened.error != platform::SystemError::None) {
    return ReadFailure{0, "cannot open: " + platform::LastErrorMessage()};
  }
  TrackParser parser(visitor);
  // Lines are cut from a window of the file; a line that runs past the
  // window's end is moved to its front before the next read. A track file's
  // lines are short: one longer than half the window is no track file, and
  // the window never grows.
  constexpr std::size_t Chunk = 1 << 20;
  std::vector<char> buffer(Chunk);
  std::size_t held = 0;            // bytes of an unfinished line at the front
  std::uint64_t bufferOffset = 0;  // where the buffer's first byte lies
  std::optional<ReadFailure> failure;
  for (;;) {
    if (held > Chunk / 2) {
      failure = ReadFailure{parser.LinesRead() + 1, "line too long"};
      break;
    }
    platform::TransferResult got = platform::ReadSome(
        opened.file, buffer.data() + held, buffer.size() - held);
    if (got.error != platform::SystemError::None) {
      failure = ReadFailure{0, "read error: " + platform::LastErrorMessage()};
      break;
    }
    std::size_t end = held + got.count;
    if (got.count == 0) {
      // road2trk ends every line it writes: a last line without its end is
      // what a write stopped part-way leaves, not a line to trust.
      if (held > 0) {
        failure = ReadFailure{0, CutLastLineMessage};
      } else {
        failure = parser.Finish();
      }
      break;
    }
    const char* start = buffer.data();
    const char* stop = buffer.data() + end;
    const char* scan = buffer.data() + held;
    while (const void* found =
               std::memchr(scan, '\n', static_cast<std::size_t>(stop - scan))) {
      const char* lf = static_cast<const char*>(found);
      std::string_view line(start, static_cast<std::size_t>(lf - start));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      failure = parser.Line(line, bufferOffset + static_cast<std::uint64_t>(
                                                     start - buffer.data()));
      if (failure) break;
      start = lf + 1;
      scan = start;
    }
    if (failure) break;
    held = static_cast<std::size_t>(stop - start);
    bufferOffset += static_cast<std::uint64_t>(start - buffer.data());
    std::memmove(buffer.data(), start, held);
  }
  platform::SystemError closed = platform::CloseFile(opened.file);
  if (!failure && closed != platform::SystemError::None) {
    failure = ReadFailure{0, "read error: " + platform::LastErrorMessage()};
  }
  return failure;
}

}  // namespace trkexport
