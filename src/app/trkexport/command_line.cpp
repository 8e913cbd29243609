#include "app/trkexport/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/command_options.h"
#include "export/export_errors.h"
#include "export/map_folder.h"
#include "export/run_export.h"
#include "export/track_filter.h"
#include "messages/trkexport_text.h"
#include "platform/platform.h"

#ifndef ROAD2TRK_VERSION
#error "ROAD2TRK_VERSION is the project's version, set by the build"
#endif

namespace trkexport {

namespace {

// What the command line asks for: an export, or the help or the version.
struct Request : Options {
  bool help = false;
  bool version = false;
};

using messages::ExportText;

std::string Said(ExportText id,
                 std::initializer_list<std::string_view> values = {}) {
  return messages::Line(id, values);
}

int UsageError(std::string_view message) {
  std::string text(message);
  text += messages::Text(messages::ExportText::UsageEnd);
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
                                      Request& options) {
  if (value == "gpx") {
    options.format = Format::Gpx;
  } else if (value == "geojson") {
    options.format = Format::GeoJson;
  } else if (value == "svg") {
    options.format = Format::Svg;
  } else if (value == "html") {
    options.format = Format::Html;
  } else if (value == "gpkg") {
    options.format = Format::GeoPackage;
  } else if (value == "kml") {
    options.format = Format::Kml;
  } else {
    return Said(ExportText::UnknownFormat, {value});
  }
  return std::nullopt;
}

// An option that sets a flag of Options, or stores its value in one.
template <auto Flag>
std::optional<std::string> SetFlag(std::string_view, Request& request) {
  request.*Flag = true;
  return std::nullopt;
}
template <std::optional<std::string> Options::*Text>
std::optional<std::string> StoreText(std::string_view value, Request& request) {
  request.*Text = std::string(value);
  return std::nullopt;
}

std::optional<std::string> TakeRoad(std::string_view name, Request& options) {
  options.roads.emplace_back(name);
  return std::nullopt;
}
std::optional<std::string> TakeBox(std::string_view value, Request& options) {
  options.box = ParseBoundingBox(value);
  if (options.box) return std::nullopt;
  return Said(ExportText::BoxValue);
}

// A track file or folder; "/?" asks for the help where the system has that
// form (Windows).
std::optional<std::string> TakePath(std::string_view path, Request& options) {
  if (platform::IsSystemHelpRequest(path)) {
    options.help = true;
    return std::nullopt;
  }
  options.paths.emplace_back(path);
  return std::nullopt;
}

std::string Describe(const app::OptionFault& fault) {
  switch (fault.kind) {
    case app::OptionFault::Unknown:
    case app::OptionFault::ValueGiven:
      return Said(ExportText::UnknownOption, {fault.argument});
    case app::OptionFault::ValueMissing: {
      ExportText needs = ExportText::OptionNeedsValue;
      if (fault.valueName == "FORMAT") {
        needs = ExportText::OptionNeedsFormat;
      } else if (fault.valueName == "FILE") {
        needs = ExportText::OptionNeedsFile;
      } else if (fault.valueName == "NAME") {
        needs = ExportText::OptionNeedsRoad;
      } else if (fault.valueName == "W,S,E,N") {
        needs = ExportText::OptionNeedsBox;
      }
      return Said(needs, {fault.name});
    }
  }
  return {};
}

// The usage text lists the options; --help and --version do not end the
// reading, so a fault after them is still reported.
constexpr app::CommandOption<Request> OptionTable[] = {
    {.name = "--to", .valueName = "FORMAT", .take = TakeFormat},
    {.name = "--output",
     .shortName = "-o",
     .valueName = "FILE",
     .take = StoreText<&Options::output>},
    {.name = "--road", .valueName = "NAME", .take = TakeRoad},
    {.name = "--bbox", .valueName = "W,S,E,N", .take = TakeBox},
    {.name = "--drop-repeats", .take = SetFlag<&Options::dropRepeats>},
    {.name = "--per-segment", .take = SetFlag<&Options::perSegment>},
    {.name = "--verbose", .take = SetFlag<&Options::verbose>},
    {.name = "--tiles",
     .valueName = "URL-TEMPLATE",
     .take = StoreText<&Options::tiles>},
    {.name = "--tiles-attribution",
     .valueName = "TEXT",
     .take = StoreText<&Options::tilesAttribution>},
    {.name = "--help", .shortName = "-h", .take = SetFlag<&Request::help>},
    {.name = "--version", .take = SetFlag<&Request::version>},
};

constexpr app::CommandGrammar<Request> Grammar = {OptionTable, TakePath,
                                                  Describe};

// Fills `options`; a usage error is reported and its status returned.
std::optional<int> ParseArguments(const std::vector<std::string>& arguments,
                                  Request& options) {
  if (std::optional<std::string> wrong =
          app::ReadCommandLine(arguments, Grammar, options)) {
    return UsageError(*wrong);
  }
  if (options.help || options.version) return std::nullopt;
  if (options.output && !options.output->empty()) {
    platform::SystemError lookError;
    const platform::PathKind kind =
        platform::KindOfPath(*options.output, lookError);
    OutputChoice choice = ChooseOutput(
        *options.output, options.format, kind,
        kind == platform::PathKind::Folder && IsMapFolder(*options.output));
    if (choice.refusal) return UsageError(*choice.refusal);
    options.format = choice.format;
    options.mapFolder = choice.folder;
    if (!options.format) {
      return UsageError(Said(ExportText::NoFormatForName));
    }
  }
  if (!options.format) return UsageError(Said(ExportText::NoFormat));
  if (options.paths.empty()) return UsageError(Said(ExportText::NoInput));
  if (options.output && options.output->empty()) {
    return UsageError(Said(ExportText::EmptyOutputName));
  }
  if (options.format == Format::GeoPackage && !options.output) {
    return UsageError(Said(ExportText::GeoPackageNeedsFile));
  }
  if ((options.tiles || options.tilesAttribution) &&
      options.format != Format::Html) {
    return UsageError(Said(ExportText::TilesForHtml));
  }
  if (options.perSegment && options.format != Format::GeoJson) {
    return UsageError(Said(ExportText::PerSegmentForGeoJson));
  }
  if (options.tiles.has_value() != options.tilesAttribution.has_value()) {
    return UsageError(Said(ExportText::TilesTogether));
  }
  if (options.tiles && !IsTileTemplate(*options.tiles)) {
    return UsageError(Said(ExportText::TilesTemplate));
  }
  if (options.tilesAttribution && options.tilesAttribution->empty()) {
    return UsageError(Said(ExportText::EmptyAttribution));
  }
  return std::nullopt;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
  Request request;
  if (std::optional<int> status = ParseArguments(arguments, request)) {
    return *status;
  }
  if (request.help || request.version) {
    // Messages, in the encoding of the program's other messages.
    if (platform::SystemError refused = platform::WriteMessageText(
            platform::StandardOutput(),
            request.help ? std::string(messages::Text(ExportText::Help))
                         : std::string("trkexport ") + ROAD2TRK_VERSION + "\n");
        refused != platform::SystemError::None) {
      ReportFileError("standard output", 0,
                      Said(ExportText::WriteError, {SystemWords(refused)}));
      return ExitFailure;
    }
    return ExitSuccess;
  }
  return RunExport(request);
}

}  // namespace trkexport
