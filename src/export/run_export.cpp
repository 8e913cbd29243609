#include "export/run_export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/export_errors.h"
#include "export/geojson_writer.h"
#include "export/geopackage_writer.h"
#include "export/gpx_writer.h"
#include "export/kml_writer.h"
#include "export/map_exports.h"
#include "export/map_folder.h"
#include "export/progress_line.h"
#include "export/repeated_segments.h"
#include "export/track_filter.h"
#include "export/track_inputs.h"
#include "markup/output_stream.h"
#include "messages/fill.h"
#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trkexport {

namespace {

bool Interrupted() {
  return platform::PendingInterrupt() != platform::Interrupt::None;
}

// Files with repeats named one line each, at most; past them one line sums
// them all up (unless --verbose).
constexpr std::size_t MostRepeatLines = 10;

// Reads the inputs for a writer, each as often as the writer needs. The
// first reading of a file counts the segments that repeat earlier ones;
// with --drop-repeats they are then left out of every reading, which takes
// one more reading of the file to know them before the first is handed on.
// The files with repeats are told on standard error once the first reading
// of all is done, or before a failure ends it (TellRepeats): each named with
// its count, or past MostRepeatLines such files one line for all.
class InputReader {
 public:
  InputReader(const std::vector<TrackInput>& inputs, bool dropRepeats,
              bool verbose)
      : inputs_(inputs),
        dropRepeats_(dropRepeats),
        verbose_(verbose),
        read_(inputs.size()) {}
  const std::vector<TrackInput>& Inputs() const { return inputs_; }
  [[nodiscard]] std::optional<ReadFailure> Read(std::size_t index,
                                                TrackVisitor& writer) {
    // On a terminal the vertices handed on are counted for the progress.
    std::optional<ProgressCount> counted;
    if (ProgressLine* progress = ProgressLine::Current()) {
      counted.emplace(writer, *progress);
    }
    TrackVisitor& visitor =
        counted ? static_cast<TrackVisitor&>(*counted) : writer;
    const std::string& path = inputs_[index].path;
    Reading& reading = read_[index];
    if (!reading.counted) {
      // Repeats that are only counted are told by their digests; those
      // that are dropped by their text.
      RepeatCounter counter(
          dropRepeats_ ? RepeatCheck::Text : RepeatCheck::Digest, path,
          dropRepeats_ ? nullptr : &visitor);
      if (std::optional<ReadFailure> failure =
              ReadInput(inputs_[index], counter)) {
        return failure;
      }
      reading.counted = true;
      if (counter.Repeats() > 0) {
        repeatLines_.emplace_back(
            path, RepeatWarning(counter.Repeats(), counter.Segments()));
        repeatedSegments_ += counter.Repeats();
      }
      if (!dropRepeats_) return std::nullopt;
      reading.repeats = counter.RepeatFlags();
    } else if (!dropRepeats_) {
      return ReadInput(inputs_[index], visitor);
    }
    RepeatFilter filter(visitor, reading.repeats);
    return ReadInput(inputs_[index], filter);
  }

  // Tells the files with repeats met so far, once.
  void TellRepeats() {
    if (told_) return;
    told_ = true;
    if (verbose_ || repeatLines_.size() <= MostRepeatLines) {
      for (const auto& [path, warning] : repeatLines_) {
        ReportFileError(path, 0, warning);
      }
      return;
    }
    ReportError(messages::Line(messages::ExportText::RepeatsSummed,
                               {messages::Grouped(repeatedSegments_),
                                messages::Grouped(repeatLines_.size())}));
  }

 private:
  struct Reading {
    bool counted = false;
    std::vector<bool> repeats;  // with --drop-repeats, once counted
  };
  const std::vector<TrackInput>& inputs_;
  bool dropRepeats_;
  bool verbose_;
  std::vector<Reading> read_;
  std::vector<std::pair<std::string, std::string>> repeatLines_;
  std::uint64_t repeatedSegments_ = 0;
  bool told_ = false;
};

// Reads every input in turn, `readTrack(index, input)` giving a read's
// failure or nothing. An interrupt or a failure ends the walk, reported with
// its status after what `out` (an OutputStream, or a writer that writes for
// itself) holds has gone out; false then. A failed output ends it after the
// input in hand (the caller reports it).
template <typename Output, typename ReadTrack>
bool WalkInputs(InputReader& reader, Output& out, int& status,
                ReadTrack readTrack) {
  ProgressLine* progress = ProgressLine::Current();
  if (progress != nullptr) progress->BeginReading(reader.Inputs().size());
  for (std::size_t i = 0; i < reader.Inputs().size(); ++i) {
    const TrackInput& input = reader.Inputs()[i];
    if (Interrupted()) {
      status = ExitInterrupted;
      out.Flush();
      reader.TellRepeats();
      ReportError(messages::Line(messages::ExportText::Interrupted));
      return false;
    }
    if (std::optional<ReadFailure> failure = readTrack(i, input)) {
      out.Flush();
      reader.TellRepeats();
      ReportFileError(input.path, failure->line, failure->message);
      status = ExitFailure;
      return false;
    }
    if (progress != nullptr) progress->FileDone();
    if (out.Failed()) break;
  }
  reader.TellRepeats();
  return true;
}

// Why an output failed, in words.
std::string OutputFailure(const markup::OutputStream& out) {
  return messages::Line(messages::ExportText::WriteError,
                        {SystemWords(out.Failure())});
}
std::string OutputFailure(const GeoPackageWriter& out) { return out.Failure(); }

// Runs every input through `exporter`; false after a reported failure.
template <typename Output>
bool ExportTracks(InputReader& reader, TrackExporter& exporter, Output& out,
                  std::string_view outputName, int& status) {
  exporter.BeginDocument();
  const bool read = WalkInputs(
      reader, out, status,
      [&](std::size_t index,
          const TrackInput& input) -> std::optional<ReadFailure> {
        exporter.TrackFile(input.path);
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
    ReportFileError(outputName, 0, OutputFailure(out));
    status = ExitFailure;
    return false;
  }
  return true;
}

// The first reading of a map (MapSurvey, HtmlMapSurvey), before anything is
// written to `out`.
template <typename Survey>
bool SurveyTracks(InputReader& reader, Survey& survey,
                  markup::OutputStream& out, int& status) {
  return WalkInputs(reader, out, status,
                    [&](std::size_t index, const TrackInput& input) {
                      survey.BeginTrack(input.name);
                      SurveyReading<Survey> reading(survey);
                      return reader.Read(index, reading);
                    });
}

// Writes the whole export to `out`; false after a reported failure.
bool WriteExport(const Options& options, const std::vector<TrackInput>& inputs,
                 markup::OutputStream& out, std::string_view outputName,
                 int& status) {
  InputReader reader(inputs, options.dropRepeats, options.verbose);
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
      maps::MapSurvey survey;
      if (!SurveyTracks(reader, survey, out, status)) return false;
      SvgMapExporter writer(out, survey.View());
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::Html: {
      // The view and the thinning need every vertex first.
      maps::HtmlMapSurvey survey;
      if (!SurveyTracks(reader, survey, out, status)) return false;
      maps::HtmlMapOptions page;
      page.vertexLimit = options.pageVertexLimit;
      if (options.tiles) {
        page.tiles =
            maps::TileServer{*options.tiles, *options.tilesAttribution};
      }
      HtmlMapExporter writer(out, survey.View(),
                             survey.Thinning(page.vertexLimit), page);
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::Kml: {
      KmlWriter writer(out);
      return ExportTracks(reader, writer, out, outputName, status);
    }
    case Format::GeoPackage:  // a database, not a stream (WriteGeoPackage)
      break;
  }
  return false;
}

// Writes the GeoPackage into `file`, a new file open for reading and
// writing; false after a reported failure.
bool WriteGeoPackage(const Options& options,
                     const std::vector<TrackInput>& inputs,
                     platform::FileHandle file, std::string_view outputName,
                     int& status) {
  InputReader reader(inputs, options.dropRepeats, options.verbose);
  GeoPackageWriter writer(file);
  return ExportTracks(reader, writer, writer, outputName, status);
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
                    messages::Line(messages::ExportText::NotARegularOutput));
    return ExitFailure;
  }
  // Interrupts are noted, so that the unfinished file is removed.
  platform::InstallInterruptHandlers();
  std::string temporary;
  platform::OpenResult created =
      platform::CreateTemporaryFileFor(target, temporary);
  if (created.error != platform::SystemError::None) {
    ReportFileError(target, 0,
                    messages::Line(messages::ExportText::CannotCreate,
                                   {SystemWords(created.error)}));
    return ExitFailure;
  }
  int status = ExitSuccess;
  bool written;
  {
    markup::OutputStream out(created.file);
    written =
        options.format == Format::GeoPackage
            ? WriteGeoPackage(options, inputs, created.file, target, status)
            : WriteExport(options, inputs, out, target, status);
  }
  if (written) {
    if (platform::SystemError refused = platform::SyncFile(created.file);
        refused != platform::SystemError::None) {
      ReportFileError(target, 0,
                      messages::Line(messages::ExportText::WriteError,
                                     {SystemWords(refused)}));
      written = false;
      status = ExitFailure;
    }
  }
  if (platform::SystemError refused = platform::CloseFile(created.file);
      refused != platform::SystemError::None && written) {
    ReportFileError(target, 0,
                    messages::Line(messages::ExportText::WriteError,
                                   {SystemWords(refused)}));
    written = false;
    status = ExitFailure;
  }
  if (written && Interrupted()) {
    ReportError(messages::Line(messages::ExportText::Interrupted));
    written = false;
    status = ExitInterrupted;
  }
  if (written) {
    if (platform::SystemError refused =
            platform::RenameReplacing(temporary, target);
        refused != platform::SystemError::None) {
      ReportFileError(target, 0,
                      messages::Line(messages::ExportText::CannotReplace,
                                     {SystemWords(refused)}));
      written = false;
      status = ExitFailure;
    }
  }
  if (!written) {
    if (platform::SystemError refused = platform::RemoveByUtf8Name(temporary);
        refused != platform::SystemError::None) {
      ReportFileError(
          temporary, 0,
          messages::Line(messages::ExportText::CannotRemoveUnfinished,
                         {SystemWords(refused)}));
    }
  }
  return status;
}

// Writes the map page into the folder `folder` (index.html, and the data
// parts when the roads do not fit on one page); false after a reported
// failure. `target` is the name the user gave.
bool WriteMapFolder(const Options& options,
                    const std::vector<TrackInput>& inputs,
                    const std::string& folder, const std::string& target,
                    int& status) {
  const std::string index = folder + "/index.html";
  platform::OpenResult created = platform::CreateFileByUtf8Name(index);
  if (created.error != platform::SystemError::None) {
    ReportFileError(target, 0, "cannot create: " + SystemWords(created.error));
    status = ExitFailure;
    return false;
  }
  bool written;
  {
    markup::OutputStream out(created.file);
    InputReader reader(inputs, options.dropRepeats, options.verbose);
    maps::HtmlMapSurvey survey;
    written = SurveyTracks(reader, survey, out, status);
    if (written) {
      maps::HtmlMapOptions page;
      page.folder = true;
      page.vertexLimit = options.pageVertexLimit;
      if (options.tiles) {
        page.tiles =
            maps::TileServer{*options.tiles, *options.tilesAttribution};
      }
      // Roads that fit on one page are all in index.html; else it holds
      // them thinned, and the data parts hold every vertex.
      maps::ThinningPlan::Result thinning = survey.Thinning(page.vertexLimit);
      maps::PartPlan plan;
      MapFolderFiles files(folder);
      if (thinning.thinned) {
        plan = survey.Parts();
        page.parts = &files;
        page.plan = &plan;
      }
      HtmlMapExporter writer(out, survey.View(), thinning, page);
      written = ExportTracks(reader, writer, out, target, status);
      if (written && !writer.PartsWritten()) {
        ReportFileError(files.FailedName(), 0,
                        "cannot write: " + SystemWords(files.Failure()));
        status = ExitFailure;
        written = false;
      }
    }
  }
  if (written) {
    if (platform::SystemError refused = platform::SyncFile(created.file);
        refused != platform::SystemError::None) {
      ReportFileError(index, 0, "write error: " + SystemWords(refused));
      status = ExitFailure;
      written = false;
    }
  }
  if (platform::SystemError refused = platform::CloseFile(created.file);
      refused != platform::SystemError::None && written) {
    ReportFileError(index, 0, "write error: " + SystemWords(refused));
    status = ExitFailure;
    written = false;
  }
  return written;
}

// The map folder: written into a new folder beside `target`, which takes
// its name at the end; a map folder of that name made before goes then.
int ExportToFolder(const Options& options,
                   const std::vector<TrackInput>& inputs,
                   const std::string& target) {
  // The folder's name without the separators that may end it.
  std::string name = target;
  while (name.size() > 1 && (name.back() == '/'
#ifdef _WIN32
                             || name.back() == '\\'
#endif
                             )) {
    name.pop_back();
  }
  platform::InstallInterruptHandlers();
  std::string temporary;
  if (platform::SystemError refused =
          platform::CreateTemporaryFolderFor(name, temporary);
      refused != platform::SystemError::None) {
    ReportFileError(target, 0, "cannot create: " + SystemWords(refused));
    return ExitFailure;
  }
  int status = ExitSuccess;
  bool written = WriteMapFolder(options, inputs, temporary, target, status);
  if (written && Interrupted()) {
    ReportError(messages::Line(messages::ExportText::Interrupted));
    written = false;
    status = ExitInterrupted;
  }
  if (written) {
    // The map folder made before steps aside under a name of its own, the
    // new one takes its place, and the old one goes.
    platform::SystemError lookError;
    std::string old;
    platform::SystemError refused = platform::SystemError::None;
    if (platform::KindOfPath(name, lookError) != platform::PathKind::Missing) {
      refused = platform::CreateTemporaryFolderFor(name, old);
      if (refused == platform::SystemError::None) {
        refused = platform::RemoveFolderTree(old);
      }
      if (refused == platform::SystemError::None) {
        refused = platform::RenameFolder(name, old);
      }
    }
    if (refused == platform::SystemError::None) {
      refused = platform::RenameFolder(temporary, name);
      if (refused != platform::SystemError::None && !old.empty()) {
        static_cast<void>(platform::RenameFolder(old, name));
        old.clear();
      }
    }
    if (refused != platform::SystemError::None) {
      ReportFileError(target, 0, "cannot replace: " + SystemWords(refused));
      written = false;
      status = ExitFailure;
    } else if (!old.empty()) {
      if (platform::SystemError left = platform::RemoveFolderTree(old);
          left != platform::SystemError::None) {
        ReportFileError(
            old, 0,
            "cannot remove the map folder made before: " + SystemWords(left));
      }
    }
  }
  if (!written) {
    if (platform::SystemError refused = platform::RemoveFolderTree(temporary);
        refused != platform::SystemError::None) {
      ReportFileError(
          temporary, 0,
          "cannot remove the unfinished output: " + SystemWords(refused));
    }
  }
  return status;
}

// Leaves in `inputs` what --road and --bbox ask for; a reported failure's
// status, if there is one. The box is found by a reading of every file
// before anything is written, so that nothing is begun for roads without a
// segment in it, and an export that would hold nothing is refused as one.
std::optional<int> FilterInputs(const Options& options,
                                std::vector<TrackInput>& inputs) {
  if (!options.roads.empty()) {
    if (std::optional<std::string> missing =
            SelectRoads(options.roads, inputs)) {
      ReportError(
          messages::Line(messages::ExportText::NoTrackFileForRoad, {*missing}));
      return ExitFailure;
    }
  }
  if (options.box) {
    std::vector<TrackInput> kept;
    ProgressLine* progress = ProgressLine::Current();
    if (progress != nullptr) progress->BeginReading(inputs.size());
    for (TrackInput& input : inputs) {
      BoxSurvey survey(*options.box);
      std::optional<ProgressCount> counted;
      if (progress != nullptr) counted.emplace(survey, *progress);
      std::optional<ReadFailure> failure = ReadTrackFile(
          input.path, counted ? static_cast<TrackVisitor&>(*counted) : survey);
      if (failure) {
        ReportFileError(input.path, failure->line, failure->message);
        return ExitFailure;
      }
      if (progress != nullptr) progress->FileDone();
      if (!survey.AnyInside()) continue;
      input.filtered = true;
      input.leftOut = survey.LeftOut();
      kept.push_back(std::move(input));
    }
    inputs = std::move(kept);
  }
  if (inputs.empty()) {
    ReportError(messages::Line(messages::ExportText::NothingMatches));
    return ExitFailure;
  }
  return std::nullopt;
}

}  // namespace

int RunExport(const Options& options) {
  // The progress line, on a terminal, from here to the end of the export.
  ProgressLine progress(platform::StandardErrorIsTerminal());
  std::vector<TrackInput> inputs;
  if (std::optional<InputFailure> failure =
          CollectTrackInputs(options.paths, inputs)) {
    ReportFileError(failure->path, 0, failure->message);
    return ExitFailure;
  }
  if (std::optional<int> status = FilterInputs(options, inputs)) {
    return *status;
  }
  if (options.output && options.mapFolder) {
    return ExportToFolder(options, inputs, *options.output);
  }
  if (options.output) return ExportToFile(options, inputs, *options.output);
  int status = ExitSuccess;
  markup::OutputStream out(platform::StandardOutput());
  WriteExport(options, inputs, out, "standard output", status);
  return status;
}

}  // namespace trkexport
