#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driver {
namespace {

using Action = CommandLine::Action;

struct GrammarCase {
  std::vector<std::string> arguments;
  Action action;
  int threads;
  const char* folder;  // nullptr: none given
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
      {{"--bogus", "--help"}, Action::UsageError, 0, nullptr},
      // A value that looks like an option is the value.
      {{"--threads", "--help"}, Action::UsageError, 0, nullptr},
      {{"a", "--", "b"}, Action::UsageError, 0, nullptr},
  };
  for (const GrammarCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << line.error;
    if (c.action == Action::UsageError) {
      EXPECT_NE(line.error, "");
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
// console's width that end in CR LF.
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
    EXPECT_LE(line.size(), 80u);
  }
  EXPECT_EQ(start, help.size());
}

// The datum options: one of the two at most, each in both spellings; any
// other shift is a usage error that names the value. Any of them states the
// choice (the run then has no notice of unshifted Tokyo-datum data).
TEST(CommandLineTest, DatumOptions) {
  using geodesy::DatumShiftMethod;
  struct DatumCase {
    std::vector<std::string> arguments;
    DatumShiftMethod method;  // for a run
    const char* gridFile;
    const char* error;  // nullptr: the line runs
  };
  const DatumCase cases[] = {
      {{}, DatumShiftMethod::None, "", nullptr},
      {{"--datum-shift", "helmert"}, DatumShiftMethod::Helmert, "", nullptr},
      {{"--datum-shift=helmert", "d"}, DatumShiftMethod::Helmert, "", nullptr},
      {{"--datum-shift", "none"}, DatumShiftMethod::None, "", nullptr},
      {{"--datum-shift=helmert", "--datum-shift=none"},
       DatumShiftMethod::None,
       "",
       nullptr},
      {{"--datum-grid", "g.par"}, DatumShiftMethod::Grid, "g.par", nullptr},
      {{"--datum-grid=a b.par"}, DatumShiftMethod::Grid, "a b.par", nullptr},
      {{"--datum-shift", "Helmert"},
       DatumShiftMethod::None,
       "",
       "--datum-shift takes 'helmert' or 'none', not 'Helmert'"},
      {{"--datum-shift="},
       DatumShiftMethod::None,
       "",
       "--datum-shift takes 'helmert' or 'none', not ''"},
      {{"--datum-shift"},
       DatumShiftMethod::None,
       "",
       "option --datum-shift needs a value (helmert|none)"},
      {{"--datum-grid="},
       DatumShiftMethod::None,
       "",
       "--datum-grid needs a file name"},
      {{"--datum-shift", "helmert", "--datum-grid", "g.par"},
       DatumShiftMethod::None,
       "",
       "--datum-shift and --datum-grid exclude each other"},
      {{"--datum-shift", "none", "--datum-grid", "g.par"},
       DatumShiftMethod::None,
       "",
       "--datum-shift and --datum-grid exclude each other"},
      {{"--datum-grid", "g.par", "--datum-shift=none"},
       DatumShiftMethod::None,
       "",
       "--datum-shift and --datum-grid exclude each other"},
  };
  for (const DatumCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    CommandLine line = ParseCommandLine(c.arguments);
    if (c.error != nullptr) {
      EXPECT_EQ(line.action, Action::UsageError);
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    EXPECT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.settings.datumShift, c.method);
    EXPECT_EQ(line.settings.datumGridFile, c.gridFile);
    EXPECT_EQ(line.settings.datumShiftStated, !c.arguments.empty());
  }
}

// --unnamed answers the question (write 1, skip 0); --output names the
// folder as given (it is looked at when the run starts).
TEST(CommandLineTest, AnswerAndOutputFolder) {
  struct Case {
    std::vector<std::string> arguments;
    int answer;          // -1: none, the question is asked
    const char* output;  // nullptr: none
    const char* error;   // nullptr: the line runs
  };
  const Case cases[] = {
      {{}, -1, nullptr, nullptr},
      {{"--unnamed", "write"}, 1, nullptr, nullptr},
      {{"--unnamed=skip", "d"}, 0, nullptr, nullptr},
      {{"--unnamed", "skip", "--unnamed", "write"}, 1, nullptr, nullptr},
      {{"--output", "out", "d"}, -1, "out", nullptr},
      {{"--output=../o u t"}, -1, "../o u t", nullptr},
      {{"--unnamed", "yes"},
       -1,
       nullptr,
       "--unnamed takes 'write' or 'skip', not 'yes'"},
      {{"--unnamed=1"},
       -1,
       nullptr,
       "--unnamed takes 'write' or 'skip', not '1'"},
      {{"--unnamed"},
       -1,
       nullptr,
       "option --unnamed needs a value (write|skip)"},
      {{"--output="}, -1, nullptr, "--output needs a folder name"},
      {{"d", "--output"}, -1, nullptr, "option --output needs a value (DIR)"},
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
    EXPECT_EQ(line.settings.answer.value_or(-1), c.answer);
    EXPECT_EQ(line.output.value_or("(none)"),
              c.output != nullptr ? c.output : "(none)");
  }
}

}  // namespace
}  // namespace driver
