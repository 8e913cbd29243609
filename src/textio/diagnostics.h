// Run-time diagnostics and the ending of the run.
//
// A diagnostic is one line on standard error:
//   road2trk: severe (24): end-of-file during read, unit 20, file
//   /data/a/road/road.atr
// followed by CR LF. A severe diagnostic ends the run: every open channel is
// closed (all records written before are in their files) and RunEnded unwinds
// to the program's entry, whose exit status is the diagnostic's number. An
// error-level diagnostic (63, a value too wide for its field) is written and
// the run goes on.
//
// One more line may follow a severe diagnostic, saying why, the first of:
//   road2trk: the road name is on line 3 of /data/a/road/road.atr
// for a road name that names no file (43), whether the program or the
// system refused it;
//   road2trk: No space left on device
// the system's own message, when a call the system refused (an open, read,
// write, close, cutting back, the console) led to it;
//   road2trk: the failing record is line 3
// for a record that is malformed or does not convert (24, 59, 64); or what
// the place itself says is wrong with the file (its `explanation`).
#ifndef ROAD2TRK_TEXTIO_DIAGNOSTICS_H_
#define ROAD2TRK_TEXTIO_DIAGNOSTICS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace textio {

// Units of the console and of text fields, as diagnostics name them.
inline constexpr int ConsoleOutputUnit = -1;
inline constexpr int ConsoleInputUnit = -4;
inline constexpr int InternalUnit = -5;
inline constexpr std::string_view ConsoleOutputName = "CONOUT$";
inline constexpr std::string_view ConsoleInputName = "CONIN$";
inline constexpr std::string_view InternalReadName = "Internal Free-Form Read";
inline constexpr std::string_view InternalWriteName =
    "Internal Formatted Write";

// Diagnostic numbers.
enum Diagnostic : int {
  PermissionDenied = 9,
  CannotOverwrite = 10,
  RewindError = 20,
  RecordTooLong = 22,
  BackspaceError = 23,
  EndOfFileDuringRead = 24,
  CloseError = 28,
  FileNotFound = 29,
  OpenFailure = 30,
  WriteError = 38,
  ReadError = 39,
  NoSuchDevice = 42,
  FileNameError = 43,
  WriteToReadOnly = 47,
  SyntaxError = 59,
  OutputConversionError = 63,
  InputConversionError = 64,
  Aborting = 200,
};

// The one exception type of the program: a run ended by a severe diagnostic
// or an interrupt. Caught at the program's entry, and by CaptureDiagnostic.
struct RunEnded {
  int status;
};

// A line of a file that a name was read from (a road name's line in its
// attribute file); the file as it was opened, shown as a full path.
struct NameSource {
  std::string_view fileName;
  std::int64_t lineNumber = 0;  // 0 when not known
};

// Where a diagnostic happened: the unit and the file as it was opened. For
// files the name is shown as a full path; the console and text fields have
// fixed names (above) that are shown as they are. The rest tells why, for the
// second line (above).
struct DiagnosticPlace {
  int unit;
  std::string_view fileName;
  bool isFile = true;
  // The failing record's line number in its file, 0 when not known.
  std::int64_t lineNumber = 0;
  // The refusal of the system call that failed, as that call gave it.
  platform::SystemError cause = {};
  // For a name refused as a file name: where the name was read.
  NameSource nameSource = {};
  // What is wrong with the file as a whole, when no record or call is to
  // blame ("the file holds no mesh line"); empty otherwise.
  std::string_view explanation = {};
};

// Writes the diagnostic line. For a severe diagnostic then closes every open
// channel and throws RunEnded{number}; for an error-level one returns.
void ReportDiagnostic(int number, const DiagnosticPlace& place);
// ReportDiagnostic for a severe number, marked as not returning. An
// error-level number here is a fault of the calling code (asserted).
[[noreturn]] void FailRun(int number, const DiagnosticPlace& place);

// Acts on a console interrupt delivered since the last check: diagnostic 200
// naming the event, every channel closed, RunEnded with the event's status
// (200 for control-C, 1 for control-BREAK, 2 for window-CLOSE). Called
// between records, never inside one. Does nothing while a run that is ending
// hands out what it holds (channel.h's HeldOutput).
void CheckInterrupt();

// A diagnostic taken down instead of reported, with its place.
struct CapturedDiagnostic {
  int number = 0;
  int unit = 0;
  std::string fileName;
  bool isFile = true;
  std::int64_t lineNumber = 0;
  platform::SystemError cause;
  std::string nameFileName;
  std::int64_t nameLineNumber = 0;
  std::string explanation;
};

// Work done ahead of the run's order (reading a list ahead, converting a
// sub-folder on another thread) must not report what it finds before the
// run gets there. CaptureDiagnostic runs `body` so that a diagnostic on its
// thread, severe or error-level, writes nothing and closes nothing: it ends
// `body` and is given back as a value. Without one, nothing is given back.
// An interrupt acted on inside `body` still ends the run. With the program's
// entry, this is the one place where RunEnded is caught.
template <typename Body>
[[nodiscard]] std::optional<CapturedDiagnostic> CaptureDiagnostic(Body&& body);

// Reports a captured severe diagnostic as it would have been reported where
// it happened, and ends the run.
[[noreturn]] void FailRun(const CapturedDiagnostic& diagnostic);

// Marks the calling thread, while it lives, as a worker that converts ahead
// of the run: the channels it opens stay its own (a severe diagnostic or
// the run's end does not close them; their owner does), CheckInterrupt does
// nothing there (interrupts are acted on by the thread that writes the
// output), and its diagnostics must be captured as above (CaptureDiagnostic).
class WorkerThreadScope {
 public:
  WorkerThreadScope();
  ~WorkerThreadScope();
  WorkerThreadScope(const WorkerThreadScope&) = delete;
  WorkerThreadScope& operator=(const WorkerThreadScope&) = delete;
};

// The normal end: closes every channel still open and returns the exit
// status 0. Nothing is written.
[[nodiscard]] int EndRun();

// Writes one line of the run's own on standard error, no diagnostic:
//   road2trk: <text>
// followed by CR LF: what a run tells besides its diagnostics (an earlier run
// undone, the Tokyo-datum notice, the closing summary). The run goes on. A
// refused write is not reported: nothing is left to tell it to.
void WriteNote(std::string_view text);
// Ends a run that may not go on before it has begun (its output folder is
// another run's): the line "road2trk: <text>" and CR LF, every channel
// closed, RunEnded{status}.
[[noreturn]] void RefuseRun(std::string_view text, int status);

// The exit status of a command line the program cannot run: no diagnostic
// uses it.
inline constexpr int UsageErrorStatus = 3;
// Writes `what` (UTF-8: it quotes the command line) as the one line
//   road2trk: <what> (see road2trk --help)
// on standard error and returns UsageErrorStatus.
[[nodiscard]] int ReportUsageError(std::string_view what);

// The message text of a diagnostic number, with %d and %s where the unit and
// the file go; empty for numbers that have none.
std::string_view DiagnosticMessage(int number);

// Number of the diagnostic for an open that the system refused for `error`.
int OpenDiagnostic(platform::SystemError error);

// True on a thread inside a WorkerThreadScope.
bool OnWorkerThread();

// Implementation details follow.
// How the run's end reaches the open channels, which keep their own
// registry (channel.h): once for a severe diagnostic or an interrupt
// (`failing`: buffered output written, nothing reported, a unit in progress
// left out), once for the normal end (every refusal reported).
using CloseAllHook = void (*)(bool failing);
void SetCloseAllHook(CloseAllHook hook);
// What the run records of itself (its output folder's run log) is written
// after every channel is closed and before what it holds is let go, however
// the run ends; the hook is called with `failing` as above (null: none).
using RecordHook = void (*)(bool failing);
void SetRecordHook(RecordHook hook);
// What the run holds beyond its channels (its output folder's lock and
// journal) is let go after every channel is closed, however the run ends:
// `failing` as above (a refusal then reported only when not failing).
using ReleaseHook = void (*)(bool failing);
void SetReleaseHook(ReleaseHook hook);

// While it lives, a diagnostic on its thread is taken down instead of
// reported and RunEnded{number} thrown (CaptureDiagnostic).
class DiagnosticCapture {
 public:
  DiagnosticCapture();
  ~DiagnosticCapture();
  DiagnosticCapture(const DiagnosticCapture&) = delete;
  DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

  bool HasCaptured() const { return hasCaptured_; }
  const CapturedDiagnostic& captured() const { return captured_; }

 private:
  friend void ReportDiagnostic(int number, const DiagnosticPlace& place);
  DiagnosticCapture* outer_;
  bool hasCaptured_ = false;
  CapturedDiagnostic captured_;
};

template <typename Body>
std::optional<CapturedDiagnostic> CaptureDiagnostic(Body&& body) {
  DiagnosticCapture capture;
  try {
    body();
  } catch (const RunEnded&) {
    if (!capture.HasCaptured()) throw;  // an interrupt
    return capture.captured();
  }
  return std::nullopt;
}

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_DIAGNOSTICS_H_
