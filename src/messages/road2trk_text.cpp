#include "messages/road2trk_text.h"

#include "messages/fill.h"
#include "platform/platform.h"

namespace messages {

std::string_view Text(RoadText id, Language language) {
  switch (language) {
    case Language::Japanese:
      return JapaneseRoadText(id);
    case Language::English:
      break;
  }
  return EnglishRoadText(id);
}

std::string_view Text(RoadText id) { return Text(id, ConsoleLanguage()); }

std::string Line(RoadText id, std::initializer_list<std::string_view> values) {
  return Fill(Text(id), values);
}

std::string ConsoleLine(RoadText id,
                        std::initializer_list<std::string_view> values) {
  return Fill(platform::ConsoleText(Text(id)), values);
}

}  // namespace messages
