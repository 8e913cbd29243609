// Fuzzes trkexport's track file reader, its three writers and its count of
// repeated segments. The input is a track file: its lines go through the
// reader's parser (cut at LF, a CR before it dropped, as the file reader
// cuts them) into the GPX and GeoJSON writers, a counter of repeats and,
// after a survey of the same lines, the SVG map; a file of segments is also
// written out, for the counter that reads repeats back. Whatever the bytes,
// every writer must end its document, and the reader must either accept
// the file or name a line of it (or the whole file).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/geojson_writer.h"
#include "export/gpx_writer.h"
#include "export/map_exports.h"
#include "export/repeated_segments.h"
#include "fuzz_support.h"
#include "markup/output_stream.h"
#include "platform/platform.h"
#include "trackformat/track_reader.h"

namespace {

using fuzzsupport::Require;

platform::FileHandle NullDevice() {
  static platform::FileHandle sink =
      platform::OpenExistingFile("/dev/null").file;
  return sink;
}

// Runs the lines of `data` through a parser into `visitor`.
std::optional<trackformat::ReadFailure> Parse(
    std::string_view data, trackformat::TrackVisitor& visitor,
    std::uint64_t& lines) {
  trackformat::TrackParser parser(visitor);
  lines = 0;
  while (!data.empty()) {
    std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines;
    if (std::optional<trackformat::ReadFailure> f = parser.Line(line)) return f;
    data =
        lf == std::string_view::npos ? std::string_view() : data.substr(lf + 1);
  }
  return parser.Finish();
}

template <typename Writer>
std::optional<trackformat::ReadFailure> Export(std::string_view data,
                                               Writer& writer,
                                               std::uint64_t& lines) {
  writer.BeginDocument();
  writer.BeginTrack("\x8d\x91\x93\xb9 & <road>");
  std::optional<trackformat::ReadFailure> failure = Parse(data, writer, lines);
  writer.EndTrack();
  writer.EndDocument();
  return failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  markup::OutputStream out(NullDevice());
  std::uint64_t lines = 0;

  trkexport::GpxWriter gpx(out);
  std::optional<trackformat::ReadFailure> failure = Export(data, gpx, lines);
  Require(!failure || failure->line <= lines,
          "failure names a line past the end");
  Require(!failure || !failure->message.empty(), "failure without a message");

  trkexport::GeoJsonWriter json(out);
  std::optional<trackformat::ReadFailure> again = Export(data, json, lines);
  Require(again.has_value() == failure.has_value() &&
              (!again || again->line == failure->line),
          "two readings of one file disagree");

  trkexport::RepeatCounter byDigest(trkexport::RepeatCheck::Digest, "",
                                    nullptr);
  (void)Parse(data, byDigest, lines);
  Require(byDigest.Repeats() < byDigest.Segments() || byDigest.Segments() == 0,
          "every segment a repeat");
  // A file of segments, written out: the repeats told by their text, read
  // back from it, are those its digests tell, even with the digests cut to
  // three bits, so that most segments meet another of the same digest, as
  // if they collided.
  if (!failure && byDigest.Segments() > 1) {
    const std::string path = fuzzsupport::ProcessFolder() + "/input.trk";
    Require(fuzzsupport::WriteWholeFile(path, data), "cannot write the input");
    trkexport::RepeatCounter byText(trkexport::RepeatCheck::Text, path,
                                    nullptr);
    byText.SetDigestHook([](std::uint64_t digest) { return digest & 7; });
    if (!trackformat::ReadTrackFile(path, byText)) {
      Require(byDigest.RepeatFlags() == byText.RepeatFlags(),
              "digests and text disagree on repeats");
    }
  }

  maps::MapSurvey survey;
  survey.BeginTrack("road");
  trkexport::SurveyReading<maps::MapSurvey> reading(survey);
  (void)Parse(data, reading, lines);
  maps::MapView view = survey.View();
  Require(std::isfinite(view.xScale) && std::isfinite(view.yScale) &&
              std::isfinite(view.width) && std::isfinite(view.height) &&
              view.width > 0 && view.height > 0,
          "map view without a size");
  trkexport::SvgMapExporter svg(out, view);
  (void)Export(data, svg, lines);
  Require(out.Flush(), "writing to the null device failed");
  return 0;
}
