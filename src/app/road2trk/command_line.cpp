#include "app/road2trk/command_line.h"

#include <algorithm>
#include <charconv>

#include "app/command_options.h"
#include "app/road2trk/run_report.h"
#include "driver/conversion_pipeline.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"

#ifndef ROAD2TRK_VERSION
#error "ROAD2TRK_VERSION is the project's version, set by the build"
#endif

namespace road2trk {
namespace {

using Option = app::CommandOption<CommandLine>;

std::string Quoted(std::string_view text);

std::optional<std::string> TakeThreads(std::string_view value,
                                       CommandLine& line) {
  int n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || ec != std::errc() || ptr != end || n < 1 ||
      n > driver::MaxThreads) {
    return "--threads takes a whole number from 1 to " +
           std::to_string(driver::MaxThreads) + ", not " + Quoted(value);
  }
  line.settings.threads = n;
  return std::nullopt;
}

// The shift --datum-shift names, or none.
std::optional<std::string> TakeDatumShift(std::string_view value,
                                          CommandLine& line) {
  if (value != "helmert" && value != "none") {
    return "--datum-shift takes 'helmert' or 'none', not " + Quoted(value);
  }
  if (line.settings.datumShift == geodesy::DatumShiftMethod::Grid) {
    return "--datum-shift and --datum-grid exclude each other";
  }
  line.settings.datumShift =
      value == "helmert" ? geodesy::DatumShiftMethod::GeocentricTranslation
                         : geodesy::DatumShiftMethod::None;
  line.settings.datumShiftStated = true;
  return std::nullopt;
}

std::optional<std::string> TakeDatumGrid(std::string_view value,
                                         CommandLine& line) {
  if (value.empty()) return std::string("--datum-grid needs a file name");
  if (line.settings.datumShift != geodesy::DatumShiftMethod::Grid &&
      line.settings.datumShiftStated) {
    return "--datum-shift and --datum-grid exclude each other";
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
    return "--unnamed takes 'write' or 'skip', not " + Quoted(value);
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
  if (value.empty()) return std::string("--output needs a folder name");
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
    return "more than one folder: " + Quoted(*line.folder) + " and " +
           Quoted(folder);
  }
  line.folder = std::string(folder);
  return std::nullopt;
}

std::string Describe(const app::OptionFault& fault) {
  const std::string name(fault.name);
  switch (fault.kind) {
    case app::OptionFault::Unknown:
      return "unknown option " + Quoted(name);
    case app::OptionFault::ValueGiven:
      return "option " + name + " takes no value";
    case app::OptionFault::ValueMissing:
      return "option " + name + " needs a value (" +
             std::string(fault.valueName) + ")";
  }
  return {};
}

// --help and --version act where they stand. A line feed in a description
// breaks its line in HelpText.
constexpr Option Options[] = {
    {.name = "--threads",
     .valueName = "N",
     .help = "convert sub-folders on N threads, 1 to 64 (default:\n"
             "ROAD2TRK_THREADS, else one per core)",
     .take = TakeThreads},
    {.name = "--datum-shift",
     .valueName = "helmert|none",
     .help = "helmert: move the vertices of Tokyo-datum data sets to\n"
             "WGS 84 by the three-parameter shift (about 9 m; see\n"
             "README.md, Datums); none: leave them 400 to 500 m off,\n"
             "as by default, and say nothing of it at the end",
     .take = TakeDatumShift},
    {.name = "--datum-grid",
     .valueName = "FILE",
     .help = "move them by the Tokyo to JGD2000 mesh grid in its\n"
             "parameter file FILE (about 0.2 m)",
     .take = TakeDatumGrid},
    {.name = "--unnamed",
     .valueName = "write|skip",
     .help = "answer the question beforehand: write is 1, skip 0;\n"
             "nothing is then asked or read from standard input",
     .take = TakeUnnamed},
    {.name = "--resume",
     .help = "convert only what the folder's run log (road2trk-runs.txt)\n"
             "does not hold as converted: after a run that stopped, the\n"
             "track files end as one uninterrupted run leaves them;\n"
             "without --unnamed, the last run's answer is taken",
     .take = TakeResume},
    {.name = "--output",
     .valueName = "DIR",
     .help = "write the track files into the existing folder DIR\n"
             "(taken from where road2trk is started) instead of\n"
             "FOLDER; the lists' paths stay relative to FOLDER",
     .take = TakeOutput},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this text",
     .take = TakeHelp,
     .endsReading = true},
    {.name = "--version",
     .help = "show the version",
     .take = TakeVersion,
     .endsReading = true},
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
        return "no folder " + Quoted(folder) +
               " (a backslash before the closing quote keeps the quote: "
               "drop the last backslash)";
      }
      if (error == platform::SystemError::NotFound) {
        return "folder " + Quoted(folder) + " does not exist";
      }
      if (std::string reason =
              platform::ErrorMessage(error, platform::TextEncoding::Utf8);
          !reason.empty()) {
        return "cannot look at folder " + Quoted(folder) + ": " + reason;
      }
      return "cannot look at folder " + Quoted(folder);
    default:
      return Quoted(folder) + " is no folder";
  }
}

// Enters the run's folder; what is wrong when it cannot.
std::optional<std::string> EnterRunFolder(const std::string& folder) {
  if (std::optional<std::string> wrong = CheckFolder(folder)) return wrong;
  if (platform::EnterFolder(folder) != platform::SystemError::None) {
    return "cannot enter folder " + Quoted(folder);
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
  // The two datum options exclude each other.
  std::string usage =
      "Usage: road2trk [--threads N]\r\n"
      "                [--datum-shift helmert|none | --datum-grid FILE]\r\n"
      "                [--unnamed write|skip] [--resume] [--output DIR] "
      "[FOLDER]\r\n";
  std::string options;
  for (const Option& row : Options) {
    std::string option(row.name);
    if (!row.valueName.empty()) {
      option += ' ';
      option += row.valueName;
    }
    // Descriptions start in column 17; a longer option has its own line.
    if (option.size() + 2 > 14) {
      option += "\r\n" + std::string(16, ' ');
    } else {
      option.resize(14, ' ');
    }
    options += "  " + option;
    for (char c : row.help) {
      options += c == '\n' ? std::string("\r\n") + std::string(16, ' ')
                           : std::string(1, c);
    }
    options += "\r\n";
  }
  return usage +
         "Converts the road-map data sets that FOLDER's dir1.txt lists (by\r\n"
         "default the working folder's) into GPS track files, one per road\r\n"
         "name, written in FOLDER (or DIR). Track files found there are\r\n"
         "appended to; the run log road2trk-runs.txt there says what each\r\n"
         "run converted.\r\n"
         "\r\n"
         "It first asks on the console whether roads without a name go to\r\n"
         "UNKNOWNROAD.trk: answer 1 for yes, 0 for no (or give --unnamed).\r\n"
         "A run that converted Tokyo-datum data sets without a shift says\r\n"
         "so at its end; on a terminal a last line sums up what it wrote.\r\n"
         "\r\n"
         "  FOLDER        the folder that holds dir1.txt (default: the "
         "working\r\n"
         "                folder)\r\n" +
         options +
         "\r\n"
         "Exit status: 0 done, 3 a bad command line, else the diagnostic (see "
         "README).\r\n"
         "The manual: docs/road2trk.md (in the source and in the release "
         "package)\r\n"
         "To see the tracks on a map: trkexport --to html -o roads.html DIR "
         "(see trkexport --help)\r\n";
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
      return textio::ReportUsageError("--output: cannot use folder " +
                                      Quoted(*line.output));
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
