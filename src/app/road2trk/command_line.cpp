#include "app/road2trk/command_line.h"

#include <algorithm>
#include <charconv>

#include "app/command_options.h"
#include "app/road2trk/run_report.h"
#include "driver/conversion_pipeline.h"
#include "messages/road2trk_text.h"
#include "platform/cp932.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"

#ifndef ROAD2TRK_VERSION
#error "ROAD2TRK_VERSION is the project's version, set by the build"
#endif

namespace road2trk {
namespace {

using Option = app::CommandOption<CommandLine>;
using messages::Line;
using messages::RoadText;

std::string Quoted(std::string_view text);

std::optional<std::string> TakeThreads(std::string_view value,
                                       CommandLine& line) {
  int n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || ec != std::errc() || ptr != end || n < 1 ||
      n > driver::MaxThreads) {
    return Line(RoadText::ThreadsValue,
                {std::to_string(driver::MaxThreads), Quoted(value)});
  }
  line.settings.threads = n;
  return std::nullopt;
}

// The shift --datum-shift names, or none.
std::optional<std::string> TakeDatumShift(std::string_view value,
                                          CommandLine& line) {
  if (value != "helmert" && value != "none") {
    return Line(RoadText::DatumShiftValue, {Quoted(value)});
  }
  if (line.settings.datumShift == geodesy::DatumShiftMethod::Grid) {
    return Line(RoadText::DatumOptionsExclusive);
  }
  line.settings.datumShift =
      value == "helmert" ? geodesy::DatumShiftMethod::GeocentricTranslation
                         : geodesy::DatumShiftMethod::None;
  line.settings.datumShiftStated = true;
  return std::nullopt;
}

std::optional<std::string> TakeDatumGrid(std::string_view value,
                                         CommandLine& line) {
  if (value.empty()) return Line(RoadText::DatumGridEmpty);
  if (line.settings.datumShift != geodesy::DatumShiftMethod::Grid &&
      line.settings.datumShiftStated) {
    return Line(RoadText::DatumOptionsExclusive);
  }
  line.settings.datumShift = geodesy::DatumShiftMethod::Grid;
  line.settings.datumGridFile = std::string(value);
  line.settings.datumShiftStated = true;
  return std::nullopt;
}

// The start-up answer: write is 1, skip 0.
std::optional<std::string> TakeUnnamed(std::string_view value,
                                       CommandLine& line) {
  if (value != "write" && value != "skip") {
    return Line(RoadText::UnnamedValue, {Quoted(value)});
  }
  line.settings.answer = value == "write" ? 1 : 0;
  return std::nullopt;
}

std::optional<std::string> TakeResume(std::string_view, CommandLine& line) {
  line.settings.resume = true;
  return std::nullopt;
}

std::optional<std::string> TakeOutput(std::string_view value,
                                      CommandLine& line) {
  if (value.empty()) return Line(RoadText::OutputEmpty);
  line.output = std::string(value);
  return std::nullopt;
}

std::optional<std::string> TakeHelp(std::string_view, CommandLine& line) {
  line.action = CommandLine::Action::ShowHelp;
  return std::nullopt;
}

std::optional<std::string> TakeVersion(std::string_view, CommandLine& line) {
  line.action = CommandLine::Action::ShowVersion;
  return std::nullopt;
}

// The folder; a second one is a usage error. "/?" asks for the help where
// the system has that form (Windows).
std::optional<std::string> TakeFolder(std::string_view folder,
                                      CommandLine& line) {
  if (platform::IsSystemHelpRequest(folder)) {
    line.action = CommandLine::Action::ShowHelp;
    return std::nullopt;
  }
  if (line.folder) {
    return Line(RoadText::SecondFolder, {Quoted(*line.folder), Quoted(folder)});
  }
  line.folder = std::string(folder);
  return std::nullopt;
}

std::string Describe(const app::OptionFault& fault) {
  const std::string name(fault.name);
  switch (fault.kind) {
    case app::OptionFault::Unknown:
      return Line(RoadText::UnknownOption, {Quoted(name)});
    case app::OptionFault::ValueGiven:
      return Line(RoadText::OptionTakesNoValue, {name});
    case app::OptionFault::ValueMissing:
      return Line(RoadText::OptionNeedsValue, {name, fault.valueName});
  }
  return {};
}

// --help and --version act where they stand; the help describes each option
// (messages/road2trk_text.h, RoadText::Help).
constexpr Option Options[] = {
    {.name = "--threads", .valueName = "N", .take = TakeThreads},
    {.name = "--datum-shift",
     .valueName = "helmert|none",
     .take = TakeDatumShift},
    {.name = "--datum-grid", .valueName = "FILE", .take = TakeDatumGrid},
    {.name = "--unnamed", .valueName = "write|skip", .take = TakeUnnamed},
    {.name = "--resume", .take = TakeResume},
    {.name = "--output", .valueName = "DIR", .take = TakeOutput},
    {.name = "--help",
     .shortName = "-h",
     .take = TakeHelp,
     .endsReading = true},
    {.name = "--version", .take = TakeVersion, .endsReading = true},
};

constexpr app::CommandGrammar<CommandLine> Grammar = {Options, TakeFolder,
                                                      Describe};

CommandLine UsageError(std::string what) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.error = std::move(what);
  return line;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

// What is wrong with `folder` as a folder to run in or write into, if
// anything.
std::optional<std::string> CheckFolder(const std::string& folder) {
  platform::SystemError error;
  switch (platform::KindOfPath(folder, error)) {
    case platform::PathKind::Folder:
      return std::nullopt;
    case platform::PathKind::Missing:
      // Windows' quoting keeps a quote that follows a backslash: "..\out\"
      // arrives as ..\out", a name Windows refuses.
      if (folder.ends_with('"')) {
        return Line(RoadText::FolderQuoteKept, {Quoted(folder)});
      }
      if (error == platform::SystemError::NotFound) {
        return Line(RoadText::FolderMissing, {Quoted(folder)});
      }
      if (std::string reason =
              platform::ErrorMessage(error, platform::TextEncoding::Utf8);
          !reason.empty()) {
        return Line(RoadText::FolderUnreadable, {Quoted(folder), reason});
      }
      return Line(RoadText::FolderUnreadableNoReason, {Quoted(folder)});
    default:
      return Line(RoadText::NotAFolder, {Quoted(folder)});
  }
}

// Enters the run's folder; what is wrong when it cannot.
std::optional<std::string> EnterRunFolder(const std::string& folder) {
  if (std::optional<std::string> wrong = CheckFolder(folder)) return wrong;
  if (platform::EnterFolder(folder) != platform::SystemError::None) {
    return Line(RoadText::CannotEnterFolder, {Quoted(folder)});
  }
  return std::nullopt;
}

// Writes `text` on standard output (38 on unit -1 when refused).
void Show(std::string_view text) {
  textio::FileChannel console(textio::ConsoleOutputUnit);
  console.AttachConsoleOutput();
  console.Write(text);
  console.Close();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (std::optional<std::string> wrong =
          app::ReadCommandLine(arguments, Grammar, line)) {
    return UsageError(std::move(*wrong));
  }
  return line;
}

std::string HelpText() {
  // The console's records are code page 932, as the question is.
  return platform::cp932::FromUtf8Lossy(messages::Text(RoadText::Help));
}

std::string VersionText() {
  return std::string("road2trk ") + ROAD2TRK_VERSION + "\r\n";
}

int RunCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line = ParseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::UsageError:
      return textio::ReportUsageError(line.error);
    case CommandLine::Action::ShowHelp:
      Show(HelpText());
      return textio::EndRun();
    case CommandLine::Action::ShowVersion:
      Show(VersionText());
      return textio::EndRun();
    case CommandLine::Action::Run:
      break;
  }
  // The output folder, like the grid file, is named from where the program
  // was started.
  if (line.output) {
    if (std::optional<std::string> wrong = CheckFolder(*line.output)) {
      return textio::ReportUsageError("--output: " + *wrong);
    }
    std::optional<std::string> full = platform::FullFolderName(*line.output);
    if (!full) {
      return textio::ReportUsageError(
          Line(RoadText::OutputUnusable, {Quoted(*line.output)}));
    }
    line.settings.outputFolder = std::move(*full);
  }
  if (line.folder) {
    if (!line.settings.datumGridFile.empty()) {
      line.settings.datumGridFile =
          platform::FullPathName(line.settings.datumGridFile);
    }
    if (std::optional<std::string> wrong = EnterRunFolder(*line.folder)) {
      return textio::ReportUsageError(*wrong);
    }
  }
  const driver::RunReport report = driver::RunBatch(line.settings);
  const int status = textio::EndRun();
  WriteRunEnd(report, line.settings);
  return status;
}

}  // namespace road2trk
