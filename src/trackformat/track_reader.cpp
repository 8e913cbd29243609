#include "trackformat/track_reader.h"

#include <array>
#include <cstring>
#include <vector>

#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trackformat {
namespace {

using messages::ExportText;

// The header's lines without their ends.
constexpr auto HeaderLines = [] {
  std::array<std::string_view, HeaderLineCount> lines{};
  std::string_view rest = FileHeader;
  for (std::string_view& line : lines) {
    const std::size_t end = rest.find(LineEnd);
    line = rest.substr(0, end);
    rest.remove_prefix(end + LineEnd.size());
  }
  return lines;
}();

}  // namespace

std::optional<ReadFailure> TrackParser::Line(std::string_view line,
                                             std::uint64_t offset) {
  ++lineNumber_;
  auto fail = [&](ExportText why) {
    return std::optional<ReadFailure>(
        ReadFailure{lineNumber_, messages::Line(why)});
  };
  switch (state_) {
    case State::Header:
      if (line != HeaderLines[static_cast<std::size_t>(headerLines_)]) {
        return fail(lineNumber_ == 1 ? ExportText::NoTrackFileHeader
                                     : ExportText::MalformedHeader);
      }
      if (++headerLines_ == HeaderLineCount) state_ = State::SegmentOrEnd;
      return std::nullopt;
    case State::SegmentOrEnd:
      if (!line.empty()) return fail(ExportText::BlankBeforeSegment);
      state_ = State::Title;
      return std::nullopt;
    case State::Title: {
      std::string_view title;
      if (!ParseTitleLine(line, title)) {
        return fail(ExportText::TitleExpected);
      }
      visitor_.SegmentOffset(offset);
      visitor_.BeginSegment(title);
      state_ = State::BlankAfterTitle;
      return std::nullopt;
    }
    case State::BlankAfterTitle:
      if (!line.empty()) return fail(ExportText::BlankAfterTitle);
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
          return fail(ExportText::VertexOutOfRange);
        case VertexCheck::Malformed:
          break;
      }
      return fail(ExportText::MalformedVertex);
    }
  }
  return std::nullopt;
}

std::optional<ReadFailure> TrackParser::Finish() {
  switch (state_) {
    case State::Header:
      if (lineNumber_ == 0)
        return ReadFailure{0, messages::Line(ExportText::EmptyTrackFile)};
      return ReadFailure{lineNumber_, messages::Line(ExportText::EndsInHeader)};
    case State::SegmentOrEnd:
      return std::nullopt;
    case State::Vertices:
      visitor_.EndSegment();
      return std::nullopt;
    case State::Title:
    case State::BlankAfterTitle:
      return ReadFailure{lineNumber_,
                         messages::Line(ExportText::EndsInSegmentHeader)};
  }
  return std::nullopt;
}

std::optional<ReadFailure> ReadTrackFile(std::string_view path,
                                         TrackVisitor& visitor) {
  platform::OpenResult opened = platform::OpenInputByUtf8Name(path);
  if (opened.error != platform::SystemError::None) {
    return ReadFailure{
        0, messages::Line(ExportText::CannotOpen,
                          {platform::ErrorMessage(
                              opened.error, platform::TextEncoding::Utf8)})};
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
      failure = ReadFailure{parser.LinesRead() + 1,
                            messages::Line(ExportText::LineTooLong)};
      break;
    }
    platform::TransferResult got = platform::ReadSome(
        opened.file, buffer.data() + held, buffer.size() - held);
    if (got.error != platform::SystemError::None) {
      failure = ReadFailure{
          0, messages::Line(ExportText::ReadError,
                            {platform::ErrorMessage(
                                got.error, platform::TextEncoding::Utf8)})};
      break;
    }
    std::size_t end = held + got.count;
    if (got.count == 0) {
      // road2trk ends every line it writes: a last line without its end is
      // what a write stopped part-way leaves, not a line to trust.
      if (held > 0) {
        failure = ReadFailure{0, messages::Line(ExportText::CutLastLine)};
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
    failure = ReadFailure{
        0, messages::Line(
               ExportText::ReadError,
               {platform::ErrorMessage(closed, platform::TextEncoding::Utf8)})};
  }
  return failure;
}

}  // namespace trackformat
