// A program's command line read against the table of its options, in the
// manner of common tools. Plain string code, the same on every system; both
// programs read their arguments with it.
//
// Arguments are read from the left:
// - "--name" names an option of the table. One that takes a value has it
//   after an equals sign ("--threads=4", the value may be empty) or as the
//   next argument ("--threads 4", whatever that argument looks like).
// - "-x", for an option with the short name "-x": its value follows at once
//   ("-oFILE", an equals sign included) or as the next argument.
// - "--" ends the options: every argument after it is an operand.
// - Anything else is an operand (a folder, a path): an argument that does not
//   begin with '-', and "-" alone.
// An option's value is checked where it is read; the first fault met is the
// one reported. An option that ends the reading (road2trk's --help and
// --version) leaves the arguments after it unread.
#ifndef ROAD2TRK_APP_COMMAND_OPTIONS_H_
#define ROAD2TRK_APP_COMMAND_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// An argument that does not fit the table. The program words it.
struct OptionFault {
  enum Kind {
    Unknown,       // no option of that name
    ValueGiven,    // a value ("--help=x", "-hx") for an option that takes none
    ValueMissing,  // the option takes a value and is the last argument
  };
  Kind kind;
  std::string_view argument;  // as given
  // The option as it was spelled ("-o", "--output"); for Unknown the
  // argument up to its first '='.
  std::string_view name;
  std::string_view valueName;  // the table's, for ValueMissing
};

// One row of a program's table. `take` is given the value (empty for an
// option without one), stores what the option asks for in the request, and
// gives what is wrong with the value, or nothing.
template <typename Request>
struct CommandOption {
  std::string_view name = {};       // "--threads"
  std::string_view shortName = {};  // "-o", or empty
  // "N", "FILE"; empty: the option takes none.
  std::string_view valueName = {};
  std::optional<std::string> (*take)(std::string_view value,
                                     Request& request) = nullptr;
  bool endsReading = false;  // the arguments after it are not read
};

template <typename Request>
struct CommandGrammar {
  std::span<const CommandOption<Request>> options;
  // Takes an operand; gives what is wrong with it (a second folder where one
  // is taken), or nothing.
  std::optional<std::string> (*takeOperand)(std::string_view operand,
                                            Request& request);
  // The words of a fault, as the usage error shows them.
  std::string (*describe)(const OptionFault& fault);
};

// Reads `arguments` (those after the program's name) into `request`; what
// is wrong with them, in the grammar's words, or nothing.
template <typename Request>
std::optional<std::string> ReadCommandLine(
    const std::vector<std::string>& arguments,
    const CommandGrammar<Request>& grammar, Request& request);

// Implementation details follow.

namespace options_internal {

// Where an option argument ("--name=value", "-xvalue") names its option and
// where its value may begin.
struct OptionSpelling {
  std::string_view name;
  bool isShort = false;
  bool hasValue = false;  // an equals sign or attached text follows the name
  std::string_view value;
};
// `argument` begins with '-' and is no operand nor "--".
inline OptionSpelling SpellingOf(std::string_view argument) {
  OptionSpelling spelled;
  if (argument.starts_with("--")) {
    const std::size_t equals = argument.find('=');
    spelled.name = argument.substr(0, equals);
    spelled.hasValue = equals != std::string_view::npos;
    if (spelled.hasValue) spelled.value = argument.substr(equals + 1);
  } else {
    spelled.name = argument.substr(0, 2);
    spelled.isShort = true;
    spelled.hasValue = argument.size() > 2;
    spelled.value = argument.substr(2);
  }
  return spelled;
}

}  // namespace options_internal

template <typename Request>
std::optional<std::string> ReadCommandLine(
    const std::vector<std::string>& arguments,
    const CommandGrammar<Request>& grammar, Request& request) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (std::optional<std::string> wrong =
              grammar.takeOperand(argument, request)) {
        return wrong;
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const options_internal::OptionSpelling spelled =
        options_internal::SpellingOf(argument);
    const CommandOption<Request>* option = nullptr;
    for (const CommandOption<Request>& row : grammar.options) {
      if ((spelled.isShort ? row.shortName : row.name) == spelled.name) {
        option = &row;
        break;
      }
    }
    if (option == nullptr) {
      std::string_view upToEquals = argument.substr(0, argument.find('='));
      return grammar.describe(
          {OptionFault::Unknown, argument, upToEquals, std::string_view()});
    }
    std::string_view value;
    if (option->valueName.empty()) {
      if (spelled.hasValue) {
        return grammar.describe({OptionFault::ValueGiven, argument,
                                 spelled.name, std::string_view()});
      }
    } else if (spelled.hasValue) {
      value = spelled.value;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return grammar.describe({OptionFault::ValueMissing, argument,
                               spelled.name, option->valueName});
    }
    if (std::optional<std::string> wrong = option->take(value, request)) {
      return wrong;
    }
    if (option->endsReading) break;
  }
  return std::nullopt;
}

}  // namespace app

#endif  // ROAD2TRK_APP_COMMAND_OPTIONS_H_
