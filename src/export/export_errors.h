// trkexport's errors: one line on standard error, "trkexport: " and the
// message (file and line first where there are such), and the exit status.
// Standard output is flushed by the caller before.
#ifndef ROAD2TRK_EXPORT_EXPORT_ERRORS_H_
#define ROAD2TRK_EXPORT_EXPORT_ERRORS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace trkexport {

enum ExitStatus : int {
  ExitSuccess = 0,
  ExitFailure = 1,        // an input or the output failed
  ExitUsage = 3,          // a bad command line, as road2trk's
  ExitInterrupted = 130,  // Ctrl-C, as shells report a SIGINT
};

// "trkexport: <message>".
void ReportError(std::string_view message);
// "trkexport: <file>: <message>", or "<file>:<line>: ..." when `line` is
// not 0.
void ReportFileError(std::string_view file, std::uint64_t line,
                     std::string_view message);
// The system's words for `error` (platform::ErrorMessage) in UTF-8, as the
// messages show them; for a refusal without the system's code, words of its
// kind.
std::string SystemWords(platform::SystemError error);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_EXPORT_ERRORS_H_
