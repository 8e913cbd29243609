#include "textio/diagnostics.h"

#include <cassert>
#include <charconv>
#include <string>

#include "messages/road2trk_text.h"

namespace textio {
namespace {

constexpr std::string_view Tag = "road2trk: ";

struct MessageRow {
  Diagnostic number;
  std::string_view text;
};
constexpr MessageRow Messages[] = {
    {PermissionDenied, "permission to access file denied, unit %d, file %s"},
    {CannotOverwrite, "cannot overwrite existing file, unit %d, file %s"},
    {RewindError, "REWIND error, unit %d, file %s"},
    {RecordTooLong, "input record too long, unit %d, file %s"},
    {BackspaceError, "BACKSPACE error, unit %d, file %s"},
    {EndOfFileDuringRead, "end-of-file during read, unit %d, file %s"},
    {CloseError, "CLOSE error, unit %d, file %s"},
    {FileNotFound, "file not found, unit %d, file %s"},
    {OpenFailure, "open failure, unit %d, file %s"},
    {WriteError, "error during write, unit %d, file %s"},
    {ReadError, "error during read, unit %d, file %s"},
    {NoSuchDevice, "no such device, unit %d, file %s"},
    {FileNameError, "file name specification error, unit %d, file %s"},
    {WriteToReadOnly, "write to READONLY file, unit %d, file %s"},
    {SyntaxError, "free-form I/O syntax error, unit %d, file %s"},
    {OutputConversionError, "output conversion error, unit %d, file %s"},
    {InputConversionError, "input conversion error, unit %d, file %s"},
    {Aborting, "program aborting due to %s event"},
};

bool IsErrorLevel(int number) {
  return number == OutputConversionError || number == Aborting;
}

// The innermost capture of this thread, if any.
thread_local DiagnosticCapture* activeCapture = nullptr;
// This thread converts ahead of the run (WorkerThreadScope).
thread_local bool workerThread = false;

// Set by the channels when the first one opens.
CloseAllHook closeAllHook = nullptr;
// Set by what records the run.
RecordHook recordHook = nullptr;
// Set by what the run holds beyond its channels.
ReleaseHook releaseHook = nullptr;
// The run is ending on a severe diagnostic or an interrupt: what is held is
// being handed out, and a further interrupt changes nothing.
thread_local bool runEnding = false;

// Every channel closed, the run recorded, then what the run holds let go:
// the journal of the output folder goes only once every track file is as
// the run leaves it and the run log says so.
void CloseAllChannels(bool failing) {
  if (closeAllHook != nullptr) closeAllHook(failing);
  if (recordHook != nullptr) recordHook(failing);
  if (releaseHook != nullptr) releaseHook(failing);
}

void AppendNumber(std::string& out, std::int64_t v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// Standard error is written unbuffered. The console output is handed over
// after every write, so the diagnostic follows the last echo line.
void WriteToStandardError(const std::string& line) {
  (void)platform::WriteAll(platform::StandardError(), line.data(), line.size());
}

std::string FormatLine(int number, std::string_view fill1,
                       std::string_view fill2) {
  std::string line(Tag);
  line += IsErrorLevel(number) ? "error (" : "severe (";
  AppendNumber(line, number);
  line += "): ";
  std::string_view text = DiagnosticMessage(number);
  std::string_view fills[2] = {fill1, fill2};
  int next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && next < 2) {
      line += fills[next++];
      ++i;
    } else {
      line += text[i];
    }
  }
  line += "\r\n";
  return line;
}

// The end of a run by a severe diagnostic or an interrupt: the line, every
// channel closed, the exit status carried to the program's entry.
[[noreturn]] void EndRunWith(const std::string& line, int status) {
  WriteToStandardError(line);
  runEnding = true;
  CloseAllChannels(/*failing=*/true);
  runEnding = false;
  throw RunEnded{status};
}

// Why a severe diagnostic happened, as far as it is known; empty when
// nothing is to be said.
std::string Cause(int number, const DiagnosticPlace& place) {
  if (!place.explanation.empty()) return std::string(place.explanation);
  std::string cause;
  // A name read from a file is mended there, whoever refused it.
  if (number == FileNameError && place.nameSource.lineNumber > 0) {
    std::string line;
    AppendNumber(line, place.nameSource.lineNumber);
    return messages::ConsoleLine(
        messages::RoadText::RoadNameLine,
        {line, platform::FullPathName(place.nameSource.fileName)});
  }
  cause = platform::ErrorMessage(place.cause, platform::TextEncoding::Cp932);
  if (!cause.empty()) return cause;
  switch (number) {
    case EndOfFileDuringRead:
    case SyntaxError:
    case InputConversionError:
      if (place.lineNumber > 0) {
        std::string line;
        AppendNumber(line, place.lineNumber);
        cause =
            messages::ConsoleLine(messages::RoadText::FailingRecord, {line});
      }
      break;
    default:
      break;
  }
  return cause;
}

// The diagnostic's line, and for a severe one its cause after it when it is
// known.
std::string DiagnosticLines(int number, const DiagnosticPlace& place) {
  std::string unit;
  AppendNumber(unit, place.unit);
  std::string file = place.isFile ? platform::FullPathName(place.fileName)
                                  : std::string(place.fileName);
  std::string line = FormatLine(number, unit, file);
  if (IsErrorLevel(number)) return line;
  if (std::string cause = Cause(number, place); !cause.empty()) {
    line += Tag;
    line += cause;
    line += "\r\n";
  }
  return line;
}

}  // namespace

std::string_view DiagnosticMessage(int number) {
  for (const MessageRow& row : Messages) {
    if (row.number == number) return row.text;
  }
  return {};
}

int OpenDiagnostic(platform::SystemError error) {
  switch (error.kind) {
    case platform::SystemError::NotFound:
      return FileNotFound;
    case platform::SystemError::AccessDenied:
      return PermissionDenied;
    case platform::SystemError::AlreadyExists:
      return CannotOverwrite;
    case platform::SystemError::BadName:
      return FileNameError;
    case platform::SystemError::NoDevice:
      return NoSuchDevice;
    default:
      return OpenFailure;
  }
}

void ReportDiagnostic(int number, const DiagnosticPlace& place) {
  if (DiagnosticCapture* capture = activeCapture; capture != nullptr) {
    capture->hasCaptured_ = true;
    capture->captured_ =
        CapturedDiagnostic{number,
                           place.unit,
                           std::string(place.fileName),
                           place.isFile,
                           place.lineNumber,
                           place.cause,
                           std::string(place.nameSource.fileName),
                           place.nameSource.lineNumber,
                           std::string(place.explanation)};
    throw RunEnded{number};
  }
  const std::string line = DiagnosticLines(number, place);
  if (!IsErrorLevel(number)) EndRunWith(line, number);
  WriteToStandardError(line);
}

void FailRun(int number, const DiagnosticPlace& place) {
  assert(!IsErrorLevel(number) && "an error-level diagnostic never ends a run");
  // On a worker thread the diagnostic is captured: ReportDiagnostic throws.
  if (activeCapture != nullptr) ReportDiagnostic(number, place);
  EndRunWith(DiagnosticLines(number, place), number);
}

void FailRun(const CapturedDiagnostic& diagnostic) {
  FailRun(diagnostic.number,
          DiagnosticPlace{
              diagnostic.unit, diagnostic.fileName, diagnostic.isFile,
              diagnostic.lineNumber, diagnostic.cause,
              NameSource{diagnostic.nameFileName, diagnostic.nameLineNumber},
              diagnostic.explanation});
}

DiagnosticCapture::DiagnosticCapture() : outer_(activeCapture) {
  activeCapture = this;
}
DiagnosticCapture::~DiagnosticCapture() { activeCapture = outer_; }

WorkerThreadScope::WorkerThreadScope() {
  workerThread = true;
  // The thread that acts on interrupts is the one they must wake.
  platform::LeaveInterruptsToOtherThreads();
}
WorkerThreadScope::~WorkerThreadScope() { workerThread = false; }

void CheckInterrupt() {
  if (workerThread || runEnding) return;
  platform::Interrupt event = platform::PendingInterrupt();
  if (event == platform::Interrupt::None) return;
  std::string_view name;
  int status = 0;
  switch (event) {
    case platform::Interrupt::ControlC:
      name = "control-C";
      status = Aborting;  // an interrupted run never reports success
      break;
    case platform::Interrupt::ControlBreak:
      name = "control-BREAK";
      status = 1;
      break;
    default:
      name = "window-CLOSE";
      status = 2;
      break;
  }
  EndRunWith(FormatLine(Aborting, name, {}), status);
}

int EndRun() {
  CloseAllChannels(/*failing=*/false);
  return 0;
}

void WriteNote(std::string_view text) {
  std::string line(Tag);
  line += text;
  line += "\r\n";
  WriteToStandardError(line);
}

void RefuseRun(std::string_view text, int status) {
  std::string line(Tag);
  line += text;
  line += "\r\n";
  EndRunWith(line, status);
}

int ReportUsageError(std::string_view what) {
  std::string line(Tag);
  line += what;
  line += messages::Text(messages::RoadText::UsageEnd);
  line += "\r\n";
  // Nothing is left to tell a refused write of standard error to.
  (void)platform::WriteErrorText(line);
  return UsageErrorStatus;
}

bool OnWorkerThread() { return workerThread; }

void SetCloseAllHook(CloseAllHook hook) { closeAllHook = hook; }

void SetRecordHook(RecordHook hook) { recordHook = hook; }

void SetReleaseHook(ReleaseHook hook) { releaseHook = hook; }

}  // namespace textio
