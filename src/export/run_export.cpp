#include "export/run_export.h"

#include <memory>
#include <optional>
#include <string_view>

#include "export/export_errors.h"
#include "export/geojson_writer.h"
#include "export/gpx_writer.h"
#include "export/map_exports.h"
#include "export/repeated_segments.h"
#include "export/track_inputs.h"
#include "map/output_stream.h"
#include "platform/command_options.h"
#include "platform/platform.h"

#ifndef ROAD2TRK_VERSION
#error "ROAD2TRK_VERSION is the project's version, set by the build"
#endif

namespace trkexport {

const char UsageText[] =
    "Usage: trkexport --to gpx|geojson|svg|html [-o FILE] [--drop-repeats]\n"
    "                 [--per-segment]\n"
    "                 [--tiles URL-TEMPLATE --tiles-attribution TEXT] PATH...\n"
    "Writes the road tracks of road2trk's track files as GPX 1.1, as GeoJSON,\n"
    "as an SVG map or as a web map page.\n"
    "\n"
    "  PATH              a track file, or a folder: its *.trk files in name\n"
    "                    order\n"
    "  --to FORMAT       gpx: one track per file, one segment per arc\n"
    "                    geojson: one MultiLineString feature per file\n"
    "                    svg: a map of every road over the coastlines,\n"
    "                    far-off roads marked at its edge\n"
    "                    html: one self-contained page, the roads over a\n"
    "                    base map (GSI tiles, the coastlines, or none)\n"
    "  --per-segment     (geojson) one LineString feature per segment, its\n"
    "                    properties road, title, number (the road number\n"
    "                    at the title's end, or null) and index (its place\n"
    "                    in the file, from 0)\n"
    "  --tiles URL-TEMPLATE  (html) a tile server of your own as a further\n"
    "                    base map, e.g. https://host/{z}/{x}/{y}.png\n"
    "  --tiles-attribution TEXT  (html) the text its terms ask to show on\n"
    "                    the map; needed with --tiles\n"
    "  -o, --output FILE write FILE whole (nothing is left under its name\n"
    "                    on a failure) instead of standard output\n"
    "  --drop-repeats    export a segment that repeats an earlier one of its\n"
    "                    file (same title and points) only once\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "\n"
    "A file with such repeats (the same data converted twice) is named on\n"
    "standard error with their count.\n"
    "\n"
    "Exit status: 0 done, 1 an input or the output failed, 3 a bad command\n"
    "line, 130 interrupted (Ctrl-C).\n";

namespace {

enum class Format { Gpx, GeoJson, Svg, Html };

struct Options {
  std::optional<Format> format;
  std::optional<std::string> output;
  std::optional<std::string> tiles;
  std::optional<std::string> tilesAttribution;
  std::vector<std::string> paths;
  bool help = false;
  bool version = false;
  bool dropRepeats = false;
  bool perSegment = false;
};

int UsageError(std::string_view message) {
  std::string text(message);
  text += " (see trkexport --help)";
  ReportError(text);
  return ExitUsage;
}

bool IsTileTemplate(std::string_view url) {
  bool web = url.substr(0, 7) == "http://" || url.substr(0, 8) == "https://";
  return web && url.find("{z}") != std::string_view::npos &&
         url.find("{x}") != std::string_view::npos &&
         url.find("{y}") != std::string_view::npos;
}

std::optional<std::string> TakeFormat(std::string_view value,
                                      Options& options) {
  if (value == "gpx") {
    options.format = Format::Gpx;
  } else if (value == "geojson") {
    options.format = Format::GeoJson;
  } else if (value == "svg") {
    options.format = Format::Svg;
  } else if (value == "html") {
    options.format = Format::Html;
  } else {
    return "unknown format '" + std::string(value) +
           "': gpx, geojson, svg or html";
  }
  return std::nullopt;
}

// An option that sets a flag of Options, or stores its value in one.
template <bool Options::*Flag>
std::optional<std::string> SetFlag(std::string_view, Options& options) {
  options.*Flag = true;
  return std::nullopt;
}
template <std::optional<std::string> Options::*Text>
std::optional<std::string> StoreText(std::string_view value, Options& options) {
  options.*Text = std::string(value);
  return std::nullopt;
}

// A track file or folder; "/?" asks for the help where the system has that
// form (Windows).
std::optional<std::string> TakePath(std::string_view path, Options& options) {
  if (platform::IsSystemHelpRequest(path)) {
    options.help = true;
    return std::nullopt;
  }
  options.paths.emplace_back(path);
  return std::nullopt;
}

std::string Describe(const platform::OptionFault& fault) {
  switch (fault.kind) {
    case platform::OptionFault::Unknown:
    case platform::OptionFault::ValueGiven:
      return "unknown option '" + std::string(fault.argument) + "'";
    case platform::OptionFault::ValueMissing: {
      std::string text = "option " + std::string(fault.name) + " needs ";
      if (fault.valueName == "FORMAT") {
        text += "a format: gpx, geojson, svg or html";
      } else if (fault.valueName == "FILE") {
        text += "a file name";
      } else {
        text += "a value";
      }
      return text;
    }
  }
  return {};
}

// The usage text lists the options; --help and --version do not end the
// reading, so a fault after them is still reported.
constexpr platform::CommandOption<Options> OptionTable[] = {
    {.name = "--to", .valueName = "FORMAT", .take = TakeFormat},
    {.name = "--output",
     .shortName = "-o",
     .valueName = "FILE",
     .take = StoreText<&Options::output>},
    {.name = "--drop-repeats", .take = SetFlag<&Options::dropRepeats>},
    {.name = "--per-segment", .take = SetFlag<&Options::perSegment>},
    {.name = "--tiles",
     .valueName = "URL-TEMPLATE",
     .take = StoreText<&Options::tiles>},
    {.name = "--tiles-attribution",
     .valueName = "TEXT",
     .take = StoreText<&Options::tilesAttribution>},
    {.name = "--help", .shortName = "-h", .take = SetFlag<&Options::help>},
    {.name = "--version", .take = SetFlag<&Options::version>},
};

constexpr platform::CommandGrammar<Options> Grammar = {OptionTable, TakePath,
                                                       Describe};

// Fills `options`; a usage error is reported and its status returned.
std::optional<int> ParseArguments(const std::vector<std::string>& arguments,
                                  Options& options) {
  if (std::optional<std::string> wrong =
          platform::ReadCommandLine(arguments, Grammar, options)) {
    return UsageError(*wrong);
  }
  if (options.help || options.version) return std::nullopt;
  if (!options.format) return UsageError("no output format: give --to");
  if (options.paths.empty()) return UsageError("no track file or folder given");
  if (options.output && options.output->empty()) {
    return UsageError("empty output file name");
  }
  if ((options.tiles || options.tilesAttribution) &&
      options.format != Format::Html) {
    return UsageError("--tiles and --tiles-attribution are for --to html");
  }
  if (options.perSegment && options.format != Format::GeoJson) {
    return UsageError("--per-segment is for --to geojson");
  }
  if (options.tiles.has_value() != options.tilesAttribution.has_value()) {
    return UsageError("--tiles and --tiles-attribution go together");
  }
  if (options.tiles && !IsTileTemplate(*options.tiles)) {
    return UsageError(
        "--tiles needs an http(s) URL template with {z}, {x} "
        "and {y}");
  }
  if (options.tilesAttribution && options.tilesAttribution->empty()) {
    return UsageError("empty --tiles-attribution");
  }
  return std::nullopt;
}

bool Interrupted() {
  return platform::PendingInterrupt() != platform::Interrupt::None;
}

// Reads the inputs for a writer, each as often as the writer needs. The
// first reading of a file counts the segments that repeat earlier ones and
// names the file on standard error when there are any; with --drop-repeats
// they are then left out of every reading, which takes one more reading of
// the file to know them before the first is handed on.
class InputReader {
 public:
  InputReader(const std::vector<TrackInput>& inputs, bool dropRepeats)
      : inputs_(inputs), dropRepeats_(dropRepeats), read_(inputs.size()) {}
  const std::vector<TrackInput>& Inputs() const { return inputs_; }
  [[nodiscard]] std::optional<ReadFailure> Read(std::size_t index,
                                                TrackVisitor& visitor) {
    const std::string& path = inputs_[index].path;
    Reading& reading = read_[index];
    if (!reading.counted) {
      // Repeats that are only counted are told by their digests; those
      // that are dropped by their text.
      RepeatCounter counter(
          dropRepeats_ ? RepeatCheck::Text : RepeatCheck::Digest, path,
          dropRepeats_ ? nullptr : &visitor);
      if (std::optional<ReadFailure> failure = ReadTrackFile(path, counter)) {
        return failure;
      }
      reading.counted = true;
      if (counter.Repeats() > 0) {
        ReportFileError(path, 0,
                        RepeatWarning(counter.Repeats(), counter.Segments()));
      }
      if (!dropRepeats_) return std::nullopt;
      reading.repeats = counter.RepeatFlags();
    } else if (!dropRepeats_) {
      return ReadTrackFile(path, visitor);
    }
    RepeatFilter filter(visitor, reading.repeats);
    return ReadTrackFile(path, filter);
  }

 private:
  struct Reading {
    bool counted = false;
    std::vector<bool> repeats;  // with --drop-repeats, once counted
  };
  const std::vector<TrackInput>& inputs_;
  bool dropRepeats_;
  std::vector<Reading> read_;
};

// Reads every input in turn, `readTrack(index, input)` giving a read's
// failure or nothing. An interrupt or a failure ends the walk, reported with
// its status after what `out` holds has gone out; false then. A failed
// output ends it after the input in hand (the caller reports it).
template <typename ReadTrack>
bool WalkInputs(const InputReader& reader, OutputStream& out, int& status,
                ReadTrack readTrack) {
  for (std::size_t i = 0; i < reader.Inputs().size(); ++i) {
    const TrackInput& input = reader.Inputs()[i];
    if (Interrupted()) {
      status = ExitInterrupted;
      out.Flush();
      ReportError("interrupted");
      return false;
    }
    if (std::optional<ReadFailure> failure = readTrack(i, input)) {
      out.Flush();
      ReportFileError(input.path, failure->line, failure->message);
      status = ExitFailure;
      return false;
    }
    if (out.Failed()) break;
  }
  return true;
}

// Runs every input through `exporter`; false after a reported failure.
bool ExportTracks(InputReader& reader, TrackExporter& exporter,
                  OutputStream& out, std::string_view outputName, int& status) {
  exporter.BeginDocument();
  const bool read = WalkInputs(
      reader, out, status,
      [&](std::size_t index,
          const TrackInput& input) -> std::optional<ReadFailure> {
        exporter.BeginTrack(input.name);
        if (std::optional<ReadFailure> failure = reader.Read(index, exporter)) {
          return failure;
        }
        exporter.EndTrack();
        return std::nullopt;
      });
  if (!read) return false;
  exporter.EndDocument();
  if (!out.Flush()) {
    ReportFileError(outputName, 0,
                    "write error: " + SystemWords(out.Failure()));
    status = ExitFailure;
    return false;
  }
  return true;
}

// The first reading of a map (MapSurvey, HtmlMapSurvey), before anything is
// written to `out`.
template <typename Survey>
bool SurveyTracks(InputReader& reader, Survey& survey, OutputStream& out,
                  int& status) {
  return WalkInputs(reader, out, status,
                    [&](std::size_t index, const TrackInput& input) {
                      survey.BeginTrack(input.name);
                      SurveyReading<Survey> reading(survey);
                      return reader.Read(index, reading);
                    });
}

// Writes the whole export to `out`; false after a reported failure.
bool WriteExport(const Options& options, const std::vector<TrackInput>& inputs,
                 OutputStream& out, std::string_view outputName, int& status) {
  InputReader reader(inputs, options.dropRepeats);
  switch (*options.format) {
    case Format::Gpx: {
      GpxWriter writer(out);
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::GeoJson: {
      if (options.perSegment) {
        GeoJsonSegmentWriter writer(out);
        return ExportTracks(reader, writer, out, outputName, status);
      }
      GeoJsonWriter writer(out);
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::Svg: {
      // The map's view needs every vertex first: the inputs are read twice.
      MapSurvey survey;
      if (!SurveyTracks(reader, survey, out, status)) return false;
      SvgMapExporter writer(out, survey.View());
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::Html: {
      // The view and the thinning need every vertex first.
      HtmlMapSurvey survey;
      if (!SurveyTracks(reader, survey, out, status)) return false;
      HtmlMapOptions page;
      if (options.tiles) {
        page.tiles = TileServer{*options.tiles, *options.tilesAttribution};
      }
      HtmlMapExporter writer(out, survey.View(),
                             survey.Thinning(page.vertexLimit), page);
      return ExportTracks(reader, writer, out, outputName, status);
    }
  }
  return false;
}

int ExportToFile(const Options& options, const std::vector<TrackInput>& inputs,
                 const std::string& target) {
  // The output replaces the file of that name in one step; a folder, a
  // device or a pipe of that name is no file to replace (renaming over
  // /dev/null would put a plain file in the device's place).
  platform::SystemError lookError;
  const platform::PathKind kind = platform::KindOfPath(target, lookError);
  if (kind == platform::PathKind::Folder || kind == platform::PathKind::Other) {
    ReportFileError(target, 0,
                    "not a regular file (leave -o out to write to standard "
                    "output)");
    return ExitFailure;
  }
  // Interrupts are noted, so that the unfinished file is removed.
  platform::InstallInterruptHandlers();
  std::string temporary;
  platform::OpenResult created =
      platform::CreateTemporaryFileFor(target, temporary);
  if (created.error != platform::SystemError::None) {
    ReportFileError(target, 0, "cannot create: " + SystemWords(created.error));
    return ExitFailure;
  }
  int status = ExitSuccess;
  bool written;
  {
    OutputStream out(created.file);
    written = WriteExport(options, inputs, out, target, status);
  }
  if (written) {
    if (platform::SystemError refused = platform::SyncFile(created.file);
        refused != platform::SystemError::None) {
      ReportFileError(target, 0, "write error: " + SystemWords(refused));
      written = false;
      status = ExitFailure;
    }
  }
  if (platform::SystemError refused = platform::CloseFile(created.file);
      refused != platform::SystemError::None && written) {
    ReportFileError(target, 0, "write error: " + SystemWords(refused));
    written = false;
    status = ExitFailure;
  }
  if (written && Interrupted()) {
    ReportError("interrupted");
    written = false;
    status = ExitInterrupted;
  }
  if (written) {
    if (platform::SystemError refused =
            platform::RenameReplacing(temporary, target);
        refused != platform::SystemError::None) {
      ReportFileError(target, 0, "cannot replace: " + SystemWords(refused));
      written = false;
      status = ExitFailure;
    }
  }
  if (!written) {
    if (platform::SystemError refused = platform::RemoveByUtf8Name(temporary);
        refused != platform::SystemError::None) {
      ReportFileError(
          temporary, 0,
          "cannot remove the unfinished output: " + SystemWords(refused));
    }
  }
  return status;
}

}  // namespace

int RunExport(const std::vector<std::string>& arguments) {
  Options options;
  if (std::optional<int> status = ParseArguments(arguments, options)) {
    return *status;
  }
  if (options.help || options.version) {
    // Messages, in the encoding of the program's other messages.
    if (platform::SystemError refused = platform::WriteMessageText(
            platform::StandardOutput(),
            options.help ? std::string(UsageText)
                         : std::string("trkexport ") + ROAD2TRK_VERSION + "\n");
        refused != platform::SystemError::None) {
      ReportFileError("standard output", 0,
                      "write error: " + SystemWords(refused));
      return ExitFailure;
    }
    return ExitSuccess;
  }
  std::vector<TrackInput> inputs;
  if (std::optional<InputFailure> failure =
          CollectTrackInputs(options.paths, inputs)) {
    ReportFileError(failure->path, 0, failure->message);
    return ExitFailure;
  }
  if (options.output) return ExportToFile(options, inputs, *options.output);
  int status = ExitSuccess;
  OutputStream out(platform::StandardOutput());
  WriteExport(options, inputs, out, "standard output", status);
  return status;
}

}  // namespace trkexport
