#include "messages/language.h"

#include <atomic>
#include <string_view>

#include "platform/platform.h"

namespace messages {
namespace {

constexpr std::uint16_t PrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t PrimaryJapanese = 0x11;  // LANG_JAPANESE

bool Given(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty();
}

bool LocaleIsJapanese(const LanguageClues& clues) {
  for (const std::optional<std::string>* name :
       {&clues.lcAll, &clues.lcMessages, &clues.lang}) {
    if (Given(*name)) return std::string_view(**name).starts_with("ja");
  }
  return false;
}

std::optional<std::string> Variable(const char* name) {
  std::string value;
  if (!platform::EnvironmentValue(name, value)) return std::nullopt;
  return value;
}

// -1 until the language is chosen; then a Language.
std::atomic<int> chosen{-1};

}  // namespace

Language ChooseLanguage(const LanguageClues& clues) {
  if (clues.road2trkLang == "en") return Language::English;
  if (clues.road2trkLang == "ja") return Language::Japanese;
  const bool japanese = clues.userInterfaceLanguage
                            ? (*clues.userInterfaceLanguage &
                               PrimaryLanguageMask) == PrimaryJapanese
                            : LocaleIsJapanese(clues);
  return japanese && clues.consoleShowsJapanese ? Language::Japanese
                                                : Language::English;
}

Language ConsoleLanguage() {
  int language = chosen.load();
  if (language < 0) {
    LanguageClues clues;
    clues.road2trkLang = Variable("ROAD2TRK_LANG");
    clues.lcAll = Variable("LC_ALL");
    clues.lcMessages = Variable("LC_MESSAGES");
    clues.lang = Variable("LANG");
    clues.userInterfaceLanguage = platform::UserInterfaceLanguage();
    // Windows switches its console to code page 932; POSIX shows Japanese
    // where the console takes UTF-8, or Shift-JIS (its text then goes as
    // code page 932 bytes).
    clues.consoleShowsJapanese = clues.userInterfaceLanguage.has_value() ||
                                 platform::ConsoleTakesUtf8() ||
                                 platform::ConsoleTakesCp932();
    language = static_cast<int>(ChooseLanguage(clues));
    chosen.store(language);
  }
  return static_cast<Language>(language);
}

void SetConsoleLanguage(Language language) {
  chosen.store(static_cast<int>(language));
}

}  // namespace messages
