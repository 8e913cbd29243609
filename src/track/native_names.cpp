#include "track/native_names.h"

#include <optional>
#include <utility>

#include "textio/cp932.h"
#include "textio/diagnostics.h"
#include "textio/platform.h"
#include "track/track_file.h"

namespace track {

std::string_view NativeNames::Of(std::string_view fileName,
                                 textio::NameSource nameSource) {
  if (textio::cp932::IsAscii(fileName)) return fileName;
  auto known = names_.find(fileName);
  if (known != names_.end()) return known->second;
  std::optional<std::string> native =
      textio::platform::NativeTrackFileName(fileName);
  if (!native) {
    textio::FailRun(
        textio::FileNameError,
        textio::DiagnosticPlace{TrackUnit, fileName, true, 0, {}, nameSource});
  }
  return names_.emplace(fileName, std::move(*native)).first->second;
}

}  // namespace track
