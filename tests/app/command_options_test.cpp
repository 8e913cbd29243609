#include "app/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// What the table's options were given, in order.
struct Taken {
  std::vector<std::string> log;
};

std::optional<std::string> Log(std::string what, Taken& taken) {
  taken.log.push_back(std::move(what));
  return std::nullopt;
}

std::optional<std::string> TakeFlag(std::string_view, Taken& taken) {
  return Log("flag", taken);
}
std::optional<std::string> TakeQuiet(std::string_view, Taken& taken) {
  return Log("quiet", taken);
}
std::optional<std::string> TakeValue(std::string_view value, Taken& taken) {
  if (value == "bad") return "--value refuses 'bad'";
  return Log("value=" + std::string(value), taken);
}
std::optional<std::string> TakeFile(std::string_view value, Taken& taken) {
  return Log("file=" + std::string(value), taken);
}
std::optional<std::string> TakeStop(std::string_view, Taken& taken) {
  return Log("stop", taken);
}
std::optional<std::string> TakeOperand(std::string_view operand, Taken& taken) {
  if (operand == "refused") return "operand 'refused' refused";
  return Log("operand " + std::string(operand), taken);
}

// Each part of the fault, so that a case shows what the program is given
// to word it.
std::string Describe(const OptionFault& fault) {
  const char* kinds[] = {"unknown", "value given", "value missing"};
  return std::string(kinds[fault.kind]) + " [" + std::string(fault.argument) +
         "] [" + std::string(fault.name) + "] [" +
         std::string(fault.valueName) + "]";
}

constexpr CommandOption<Taken> Table[] = {
    {.name = "--flag", .take = TakeFlag},
    {.name = "--quiet", .shortName = "-q", .take = TakeQuiet},
    {.name = "--value", .valueName = "VALUE", .take = TakeValue},
    {.name = "--file",
     .shortName = "-f",
     .valueName = "FILE",
     .take = TakeFile},
    {.name = "--stop", .take = TakeStop, .endsReading = true},
};
constexpr CommandGrammar<Taken> Grammar = {Table, TakeOperand, Describe};

struct Case {
  std::vector<std::string> arguments;
  std::vector<std::string> taken;  // before the fault, if there is one
  const char* fault = nullptr;     // nullptr: the arguments are read
};

TEST(CommandOptionsTest, ReadsTheTableAndWordsEachFault) {
  const Case cases[] = {
      {{}, {}},
      {{"--flag", "a", "--quiet"}, {"flag", "operand a", "quiet"}},
      // A value after '=' (empty too) or as the next argument, whatever it
      // looks like.
      {{"--value=v", "--value="}, {"value=v", "value="}},
      {{"--value", "--flag", "--value", ""}, {"value=--flag", "value="}},
      {{"--value=a=b"}, {"value=a=b"}},
      // A short name: the value follows at once (an equals sign is part of
      // it) or as the next argument.
      {{"-fX", "-f", "Y", "-f=Z", "-q"},
       {"file=X", "file=Y", "file==Z", "quiet"}},
      // "--" ends the options; "-" and "" are operands.
      {{"--", "--flag", "-q"}, {"operand --flag", "operand -q"}},
      {{"-", ""}, {"operand -", "operand "}},
      // An option that ends the reading leaves the rest unread.
      {{"a", "--stop", "--bogus", "--value"}, {"operand a", "stop"}},
      // Faults: the first one met is reported.
      {{"--bogus"}, {}, "unknown [--bogus] [--bogus] []"},
      {{"--flag", "--bogus=1", "--flag=1"},
       {"flag"},
       "unknown [--bogus=1] [--bogus] []"},
      {{"-z=1"}, {}, "unknown [-z=1] [-z] []"},
      // A long name with one dash is no option of the table.
      {{"-value"}, {}, "unknown [-value] [-value] []"},
      {{"--flag=1"}, {}, "value given [--flag=1] [--flag] []"},
      {{"--stop="}, {}, "value given [--stop=] [--stop] []"},
      {{"-qx"}, {}, "value given [-qx] [-q] []"},
      {{"a", "--value"},
       {"operand a"},
       "value missing [--value] [--value] [VALUE]"},
      {{"-f"}, {}, "value missing [-f] [-f] [FILE]"},
      {{"--file"}, {}, "value missing [--file] [--file] [FILE]"},
      // The takers' own faults, in their words.
      {{"--value", "bad", "--bogus"}, {}, "--value refuses 'bad'"},
      {{"a", "refused", "b"}, {"operand a"}, "operand 'refused' refused"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    Taken taken;
    std::optional<std::string> fault =
        ReadCommandLine(c.arguments, Grammar, taken);
    EXPECT_EQ(fault.value_or("(none)"),
              c.fault != nullptr ? c.fault : "(none)");
    EXPECT_EQ(taken.log, c.taken);
  }
}

}  // namespace
}  // namespace app
