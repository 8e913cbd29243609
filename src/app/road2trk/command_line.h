// The command line of road2trk:
//   road2trk [--threads N] [--datum-shift helmert|none | --datum-grid FILE]
//            [--unnamed write|skip] [--resume] [--output DIR] [FOLDER]
//   road2trk --help
//   road2trk --version
// in the manner of common tools: an option's value follows as the next
// argument ("--threads 4") or after an equals sign ("--threads=4"); "--"
// ends the options, so that a FOLDER may begin with '-'. Arguments are read
// from the left: --help and --version act where they stand, and the first
// fault met is the one reported. Without arguments the run is the plain
// one: the working folder, the threads of ROAD2TRK_THREADS.
//
// A command line that cannot be run is one line on standard error,
//   road2trk: unknown option '--thread' (see road2trk --help)
// and the exit status 3, before anything is asked, read or written.
#ifndef ROAD2TRK_APP_ROAD2TRK_COMMAND_LINE_H_
#define ROAD2TRK_APP_ROAD2TRK_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_batch.h"

namespace road2trk {

// What a command line asks for.
struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, UsageError };
  Action action = Action::Run;
  driver::RunSettings settings;
  // The folder that holds dir1.txt, as given; none: the working folder.
  std::optional<std::string> folder;
  // The folder the track files go into (--output), as given; none: the
  // folder of the run.
  std::optional<std::string> output;
  // For UsageError: what is wrong, in words that quote the arguments.
  std::string error;
};

// Reads the arguments after the program's name (UTF-8 on Windows, the bytes
// given on POSIX). Checks each option's value; the folder is looked at only
// when it is entered (RunCommandLine).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help and of --version, every line ending in CR LF.
std::string HelpText();
std::string VersionText();

// The whole program: reads the command line, then shows the help or the
// version, or reports a usage error, or enters FOLDER and runs the batch
// there. Returns the exit status of a run that was not ended by a severe
// diagnostic (those throw textio::RunEnded to the program's entry).
[[nodiscard]] int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace road2trk

#endif  // ROAD2TRK_APP_ROAD2TRK_COMMAND_LINE_H_
