// The choice of the console's language from the environment's clues.
#include "messages/language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace messages {
namespace {

using Maybe = std::optional<std::string>;
constexpr auto En = Language::English;
constexpr auto Ja = Language::Japanese;

struct LanguageCase {
  const char* what;
  Maybe road2trkLang;
  Maybe lcAll;
  Maybe lcMessages;
  Maybe lang;
  std::optional<std::uint16_t> uiLanguage;
  bool consoleShowsJapanese;
  Language expected;
};

const LanguageCase LanguageCases[] = {
    {"nothing set", {}, {}, {}, {}, {}, true, En},
    {"LANG ja_JP.UTF-8", {}, {}, {}, "ja_JP.UTF-8", {}, true, Ja},
    {"LANG ja on a console without UTF-8",
     {},
     {},
     {},
     "ja_JP.UTF-8",
     {},
     false,
     En},
    {"LANG ja_JP.eucJP (no UTF-8 console)",
     {},
     {},
     {},
     "ja_JP.eucJP",
     {},
     false,
     En},
    {"LANG ja alone", {}, {}, {}, "ja", {}, true, Ja},
    {"LANG C", {}, {}, {}, "C", {}, true, En},
    {"LC_ALL C before LANG ja", {}, "C", {}, "ja_JP.UTF-8", {}, true, En},
    {"LC_ALL empty: LANG ja counts", {}, "", {}, "ja_JP.UTF-8", {}, true, Ja},
    {"LC_MESSAGES ja before LANG C", {}, {}, "ja_JP.UTF-8", "C", {}, true, Ja},
    {"LC_MESSAGES empty, LANG en", {}, {}, "", "en_US.UTF-8", {}, true, En},
    {"LC_ALL ja before LC_MESSAGES en",
     {},
     "ja_JP.UTF-8",
     "en_US.UTF-8",
     {},
     {},
     true,
     Ja},
    {"a name that only holds ja", {}, {}, {}, "en_JA", {}, true, En},
    {"ROAD2TRK_LANG ja over C", "ja", "C", {}, {}, {}, false, Ja},
    {"ROAD2TRK_LANG en over LANG ja",
     "en",
     {},
     {},
     "ja_JP.UTF-8",
     {},
     true,
     En},
    {"ROAD2TRK_LANG other: as if unset",
     "fr",
     {},
     {},
     "ja_JP.UTF-8",
     {},
     true,
     Ja},
    {"ROAD2TRK_LANG empty: as if unset", "", {}, {}, "C", {}, true, En},
    {"ROAD2TRK_LANG JA (letter case counts)", "JA", {}, {}, {}, {}, true, En},
    // Windows: the UI language stands for the variables.
    {"UI ja-JP", {}, {}, {}, {}, 0x0411, true, Ja},
    {"UI ja-JP, LANG C", {}, {}, {}, "C", 0x0411, true, Ja},
    {"UI en-US, LANG ja", {}, {}, {}, "ja_JP.UTF-8", 0x0409, true, En},
    {"UI Japanese without a region", {}, {}, {}, {}, 0x0011, true, Ja},
    {"UI Korean", {}, {}, {}, {}, 0x0412, true, En},
    {"UI ja-JP, ROAD2TRK_LANG en", "en", {}, {}, {}, 0x0411, true, En},
};

TEST(ChooseLanguageTest, OverrideThenUserLanguageAndConsole) {
  for (const LanguageCase& c : LanguageCases) {
    SCOPED_TRACE(c.what);
    LanguageClues clues;
    clues.road2trkLang = c.road2trkLang;
    clues.lcAll = c.lcAll;
    clues.lcMessages = c.lcMessages;
    clues.lang = c.lang;
    clues.userInterfaceLanguage = c.uiLanguage;
    clues.consoleShowsJapanese = c.consoleShowsJapanese;
    EXPECT_EQ(ChooseLanguage(clues), c.expected);
  }
}

}  // namespace
}  // namespace messages
