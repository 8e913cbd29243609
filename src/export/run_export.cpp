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
#include "markup/output_stream.h"
#include "platform/platform.h"

namespace trkexport {

namespace {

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
bool WalkInputs(const InputReader& reader, markup::OutputStream& out,
                int& status, ReadTrack readTrack) {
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
                  markup::OutputStream& out, std::string_view outputName,
                  int& status) {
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
      if (options.tiles) {
        page.tiles =
            maps::TileServer{*options.tiles, *options.tilesAttribution};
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
    markup::OutputStream out(created.file);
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

int RunExport(const Options& options) {
  std::vector<TrackInput> inputs;
  if (std::optional<InputFailure> failure =
          CollectTrackInputs(options.paths, inputs)) {
    ReportFileError(failure->path, 0, failure->message);
    return ExitFailure;
  }
  if (options.output) return ExportToFile(options, inputs, *options.output);
  int status = ExitSuccess;
  markup::OutputStream out(platform::StandardOutput());
  WriteExport(options, inputs, out, "standard output", status);
  return status;
}

}  // namespace trkexport
