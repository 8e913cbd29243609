// The language the programs speak on the console: Japanese where the user
// reads Japanese and the console can show it, English elsewhere.
//
//   ROAD2TRK_LANG=en or ja      that language, whatever else is set (any
//                               other value counts as not set)
//   Windows                     Japanese when the user's UI language is
//                               Japanese (the console is code page 932)
//   POSIX                       Japanese when the first of LC_ALL,
//                               LC_MESSAGES and LANG that is set and not
//                               empty begins with "ja", and the console
//                               takes UTF-8 or Shift-JIS (ja_JP.eucJP:
//                               English)
#ifndef ROAD2TRK_MESSAGES_LANGUAGE_H_
#define ROAD2TRK_MESSAGES_LANGUAGE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace messages {

enum class Language { English, Japanese };

// What the language is chosen by; nothing for a variable that is not set.
struct LanguageClues {
  std::optional<std::string> road2trkLang;  // ROAD2TRK_LANG
  std::optional<std::string> lcAll;         // LC_ALL
  std::optional<std::string> lcMessages;    // LC_MESSAGES
  std::optional<std::string> lang;          // LANG
  // Windows: the user's UI language (a language identifier, whose low ten
  // bits are the primary language); it then stands for the variables above.
  std::optional<std::uint16_t> userInterfaceLanguage;
  // The console shows Japanese: it takes UTF-8, or code page 932 (Windows,
  // or a Shift-JIS locale).
  bool consoleShowsJapanese = false;
};

// The rule above, on given clues.
Language ChooseLanguage(const LanguageClues& clues);

// The language of this process's messages: chosen from its environment at
// the first call (through the platform module), the same afterwards.
Language ConsoleLanguage();

// Implementation details follow.
// Sets the language ConsoleLanguage gives from now on (tests of the lines).
void SetConsoleLanguage(Language language);

}  // namespace messages

#endif  // ROAD2TRK_MESSAGES_LANGUAGE_H_
