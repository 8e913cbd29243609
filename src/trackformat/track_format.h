// The track file's layout, the one definition that road2trk's writer and
// trkexport's reader share, and the reading of its two kinds of line.
//
// A track file reads:
//   H  COORDINATE SYSTEM
//   U  LAT LON DEG
//   (empty)
//   H  R DATUM
//   M  G WGS84
// then any number of segments, each an empty line, the title line ("H  "
// and the segment's title, 80 bytes as road2trk writes it), an empty line,
// and one vertex line per vertex: "T  N", the latitude right-aligned in 10
// columns with 7 decimals, " E", the longitude right-aligned in 11 columns
// with 7 decimals (27 bytes in all). road2trk ends every line in CR LF; the
// reader also takes LF alone.
#ifndef ROAD2TRK_TRACKFORMAT_TRACK_FORMAT_H_
#define ROAD2TRK_TRACKFORMAT_TRACK_FORMAT_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace trackformat {

inline constexpr std::string_view LineEnd = "\r\n";

// The five header lines of a new file, line ends included.
inline constexpr std::string_view FileHeader =
    "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
    "WGS84\r\n";
inline constexpr int HeaderLineCount = 5;

// The title line: the mark, then the title. road2trk's titles fill
// TitleBytes (blanks after the text); the reader takes any length. A title
// ends in RoadNumberMark and the road number in RoadNumberDigits places.
inline constexpr std::string_view TitleMark = "H  ";
inline constexpr std::size_t TitleBytes = 80;
inline constexpr std::string_view RoadNumberMark = "_";
inline constexpr int RoadNumberDigits = 8;

// A segment's start as road2trk writes it: an empty line, the title line of
// an 80-byte title, an empty line.
inline constexpr std::size_t SegmentHeaderBytes =
    LineEnd.size() + TitleMark.size() + TitleBytes + 2 * LineEnd.size();

// The vertex line: the latitude's mark and field, the longitude's mark and
// field, both in decimal degrees with VertexDecimals places.
inline constexpr std::string_view LatitudeMark = "T  N";
inline constexpr int LatitudeColumns = 10;
inline constexpr std::string_view LongitudeMark = " E";
inline constexpr int LongitudeColumns = 11;
inline constexpr int VertexDecimals = 7;
inline constexpr std::size_t LatitudeStart = LatitudeMark.size();
inline constexpr std::size_t LongitudeMarkStart =
    LatitudeStart + static_cast<std::size_t>(LatitudeColumns);
inline constexpr std::size_t LongitudeStart =
    LongitudeMarkStart + LongitudeMark.size();
// The line without its end, and with it.
inline constexpr std::size_t VertexTextBytes =
    LongitudeStart + static_cast<std::size_t>(LongitudeColumns);
inline constexpr std::size_t VertexLineBytes = VertexTextBytes + LineEnd.size();

// The title of a title line (one without its line end): the bytes after
// TitleMark, trailing blanks removed. False when the line is no title line.
bool ParseTitleLine(std::string_view line, std::string_view& title);

// The road number at the end of a title (trailing blanks already removed):
// the RoadNumberDigits digits after its last RoadNumberMark when the title
// ends in them, else nothing (a number too large for its places is written
// as asterisks).
std::optional<long> TitleRoadNumber(std::string_view title);

// One vertex as the file writes it: decimal degrees, the digits exactly as
// in the file without their leading blanks ("43.5839772", "9.5000000",
// "-0.1234567").
struct VertexText {
  std::string_view latitude;
  std::string_view longitude;
};

enum class VertexCheck {
  Valid,
  Malformed,   // not the vertex layout, or a field that holds no number
               // ("**********" where the value did not fit)
  OutOfRange,  // latitude outside -90..90, longitude outside -180..180
               // (180 itself excluded, as GPX wants)
};
// Splits a vertex line (without its line end) into its two numbers. A
// number is an optional minus, digits without a leading zero (but "0"
// itself), then an optional point and digits: the form GPX, JSON and SVG
// all take as it is.
VertexCheck ParseVertexLine(std::string_view line, VertexText& vertex);

}  // namespace trackformat

#endif  // ROAD2TRK_TRACKFORMAT_TRACK_FORMAT_H_
