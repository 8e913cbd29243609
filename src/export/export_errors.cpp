#include "export/export_errors.h"

#include <string>

#include "export/progress_line.h"
#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trkexport {

void ReportError(std::string_view message) {
  // The progress line makes way; it is drawn again below this one.
  if (ProgressLine* progress = ProgressLine::Current()) progress->Erase();
  std::string line = "trkexport: ";
  line += message;
  line += '\n';
  // Nothing is left to tell a failure of standard error to.
  (void)platform::WriteErrorText(line);
}

void ReportFileError(std::string_view file, std::uint64_t line,
                     std::string_view message) {
  std::string text(file);
  if (line != 0) {
    text += ':';
    text += std::to_string(line);
  }
  text += ": ";
  text += message;
  ReportError(text);
}

std::string SystemWords(platform::SystemError error) {
  std::string words =
      platform::ErrorMessage(error, platform::TextEncoding::Utf8);
  if (!words.empty()) return words;
  // A refusal the system gave no code for: a name no file can have (empty,
  // or on Windows no UTF-8), or a write of which it took nothing.
  return messages::Line(error == platform::SystemError::BadName
                            ? messages::ExportText::NotAFileName
                            : messages::ExportText::SystemRefused);
}

}  // namespace trkexport
