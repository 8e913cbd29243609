#include "messages/trkexport_text.h"

#include "messages/fill.h"

namespace messages {

std::string_view Text(ExportText id, Language language) {
  switch (language) {
    case Language::Japanese:
      return JapaneseExportText(id);
    case Language::English:
      break;
  }
  return EnglishExportText(id);
}

std::string_view Text(ExportText id) { return Text(id, ConsoleLanguage()); }

std::string Line(ExportText id,
                 std::initializer_list<std::string_view> values) {
  return Fill(Text(id), values);
}

}  // namespace messages
