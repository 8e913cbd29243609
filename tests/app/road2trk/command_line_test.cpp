#include "app/road2trk/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace road2trk {
namespace {

using Action = CommandLine::Action;

struct GrammarCase {
  std::vector<std::string> arguments;
  Action action;
  int threads;
  const char* folder;           // nullptr: none given
  const char* error = nullptr;  // for a UsageError
};

TEST(CommandLineTest, OptionsAndTheFolder) {
  const GrammarCase cases[] = {
      {{}, Action::Run, 0, nullptr},
      {{"data"}, Action::Run, 0, "data"},
      {{"--threads", "4", "data"}, Action::Run, 4, "data"},
      {{"data", "--threads=64"}, Action::Run, 64, "data"},
      {{"--threads=1", "--threads", "2"}, Action::Run, 2, nullptr},
      // "--" ends the options; a lone "-" is a name.
      {{"--", "--threads"}, Action::Run, 0, "--threads"},
      {{"-"}, Action::Run, 0, "-"},
      {{""}, Action::Run, 0, ""},
      // --help and --version act where they stand.
      {{"--threads", "3", "--version", "--bogus"},
       Action::ShowVersion,
       3,
       nullptr},
      {{"a", "--help", "b"}, Action::ShowHelp, 0, "a"},
      {{"-h", "--bogus"}, Action::ShowHelp, 0, nullptr},
#ifdef _WIN32
      // Windows' own form of asking for help.
      {{"/?"}, Action::ShowHelp, 0, nullptr},
      {{"a", "/?"}, Action::ShowHelp, 0, "a"},
#else
      {{"/?"}, Action::Run, 0, "/?"},
#endif
      {{"-hx"}, Action::UsageError, 0, nullptr, "option -h takes no value"},
      {{"--bogus", "--help"},
       Action::UsageError,
       0,
       nullptr,
       "unknown option '--bogus'"},
      {{"--bogus=1"},
       Action::UsageError,
       0,
       nullptr,
       "unknown option '--bogus'"},
      {{"-t"}, Action::UsageError, 0, nullptr, "unknown option '-t'"},
      {{"--help=x"},
       Action::UsageError,
       0,
       nullptr,
       "option --help takes no value"},
      // A value that looks like an option is the value.
      {{"--threads", "--help"},
       Action::UsageError,
       0,
       nullptr,
       "--threads takes a whole number from 1 to 64, not '--help'"},
      {{"a", "--", "b"},
       Action::UsageError,
       0,
       nullptr,
       "more than one folder: 'a' and 'b'"},
  };
  for (const GrammarCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << line.error;
    if (c.action == Action::UsageError) {
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    EXPECT_EQ(line.settings.threads, c.threads);
    EXPECT_EQ(line.folder.has_value(), c.folder != nullptr);
    if (c.folder != nullptr && line.folder) {
      EXPECT_EQ(*line.folder, c.folder);
    }
  }
}

// The help shows every option the command line takes, in lines of a
// console's width that end in CR LF, and ends with where to read on. The
// last line, a command to copy whole, is the one longer line.
TEST(CommandLineTest, HelpListsEveryOption) {
  const std::string help = HelpText();
  for (const char* option : {"--threads N", "--datum-shift helmert|none",
                             "--datum-grid FILE", "--unnamed write|skip",
                             "--output DIR", "--help", "--version", "FOLDER"}) {
    // The option begins a line; its description follows on that line or
    // the next.
    const std::string start = "\r\n  " + std::string(option);
    EXPECT_TRUE(help.find(start + " ") != std::string::npos ||
                help.find(start + "\r\n") != std::string::npos)
        << option;
  }
  std::size_t start = 0;
  for (std::size_t end = help.find('\n'); end != std::string::npos;
       start = end + 1, end = help.find('\n', start)) {
    std::string line = help.substr(start, end - start);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with('\r'));
    if (end + 1 < help.size()) {
      EXPECT_LE(line.size(), 80u);
    }
  }
  EXPECT_EQ(start, help.size());
  EXPECT_TRUE(help.ends_with(
      "\r\nThe manual: docs/road2trk.md (in the source and in the release "
      "package)\r\n"
      "To see the tracks on a map: trkexport --to html -o roads.html DIR "
      "(see trkexport --help)\r\n"));
}

// Each option in both spellings, and the faults of their values, in words
// that quote them. A datum option states the choice (the run then has no
// notice of unshifted Tokyo-datum data); the two exclude each other.
// --unnamed answers the question (write 1, skip 0); --output names the
// folder as given (it is looked at when the run starts).
TEST(CommandLineTest, OptionValues) {
  using geodesy::DatumShiftMethod;
  struct Case {
    std::vector<std::string> arguments;
    const char* error = nullptr;  // nullptr: the line runs, as follows
    DatumShiftMethod method = DatumShiftMethod::None;
    const char* gridFile = "";
    bool datumStated = false;
    int answer = -1;               // -1: none, the question is asked
    const char* output = nullptr;  // nullptr: none
  };
  const Case cases[] = {
      {.arguments = {}},
      {.arguments = {"--datum-shift", "helmert"},
       .method = DatumShiftMethod::GeocentricTranslation,
       .datumStated = true},
      {.arguments = {"--datum-shift=helmert", "d"},
       .method = DatumShiftMethod::GeocentricTranslation,
       .datumStated = true},
      {.arguments = {"--datum-shift", "none"}, .datumStated = true},
      {.arguments = {"--datum-shift=helmert", "--datum-shift=none"},
       .datumStated = true},
      {.arguments = {"--datum-grid", "g.par"},
       .method = DatumShiftMethod::Grid,
       .gridFile = "g.par",
       .datumStated = true},
      {.arguments = {"--datum-grid=a b.par"},
       .method = DatumShiftMethod::Grid,
       .gridFile = "a b.par",
       .datumStated = true},
      {.arguments = {"--unnamed", "write"}, .answer = 1},
      {.arguments = {"--unnamed=skip", "d"}, .answer = 0},
      {.arguments = {"--unnamed", "skip", "--unnamed", "write"}, .answer = 1},
      {.arguments = {"--output", "out", "d"}, .output = "out"},
      {.arguments = {"--output=../o u t"}, .output = "../o u t"},
      {.arguments = {"--datum-shift", "Helmert"},
       .error = "--datum-shift takes 'helmert' or 'none', not 'Helmert'"},
      {.arguments = {"--datum-shift="},
       .error = "--datum-shift takes 'helmert' or 'none', not ''"},
      {.arguments = {"--datum-shift"},
       .error = "option --datum-shift needs a value (helmert|none)"},
      {.arguments = {"--datum-grid="},
       .error = "--datum-grid needs a file name"},
      {.arguments = {"--datum-shift", "helmert", "--datum-grid", "g.par"},
       .error = "--datum-shift and --datum-grid exclude each other"},
      {.arguments = {"--datum-shift", "none", "--datum-grid", "g.par"},
       .error = "--datum-shift and --datum-grid exclude each other"},
      {.arguments = {"--datum-grid", "g.par", "--datum-shift=none"},
       .error = "--datum-shift and --datum-grid exclude each other"},
      {.arguments = {"--unnamed", "yes"},
       .error = "--unnamed takes 'write' or 'skip', not 'yes'"},
      {.arguments = {"--unnamed=1"},
       .error = "--unnamed takes 'write' or 'skip', not '1'"},
      {.arguments = {"--unnamed"},
       .error = "option --unnamed needs a value (write|skip)"},
      {.arguments = {"--output="}, .error = "--output needs a folder name"},
      {.arguments = {"d", "--output"},
       .error = "option --output needs a value (DIR)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    CommandLine line = ParseCommandLine(c.arguments);
    if (c.error != nullptr) {
      EXPECT_EQ(line.action, Action::UsageError);
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.settings.datumShift, c.method);
    EXPECT_EQ(line.settings.datumGridFile, c.gridFile);
    EXPECT_EQ(line.settings.datumShiftStated, c.datumStated);
    EXPECT_EQ(line.settings.answer.value_or(-1), c.answer);
    EXPECT_EQ(line.output.value_or("(none)"),
              c.output != nullptr ? c.output : "(none)");
  }
}

}  // namespace
}  // namespace road2trk
