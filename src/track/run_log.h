// The run log of an output folder, road2trk-runs.txt: what every run
// converted into the folder, data set by data set, so that a later run can
// tell a data set converted twice, a datum shift that differs, and how far a
// run that stopped got.
//
// UTF-8 text, tab-separated, each line ending in CR LF (a bare LF is read
// too). Its first line is
//   started folder sub-folder occurrence arcs datum shift answer digest
// (a tab between the words), then one line per data set per run, appended at
// the end of every run that converted anything:
//   2026-03-01T09:15:02Z  kanto  sub01  1  complete  TOKYO  helmert  1
//   xxh3:5d2a04c1f3b9e870:1234:56789
// - started: the run's start, UTC, ISO 8601 to the second;
// - folder, sub-folder: the names as the lists give them, each code page 932
//   character in UTF-8; a byte that is no character, and tab, CR, LF and '%',
//   as '%' and two upper-case hexadecimal digits (EscapeLogName);
// - occurrence: 1 for the first time the run's walk met that folder and
//   sub-folder, 2 for the second (a sub-folder listed twice), ...;
// - arcs: `complete`, or K: arcs 1 to K of the arc file, counted from its
//   first record whatever run wrote them, are in the track files or were
//   not to be written (unnamed roads, the answer not 1); or `refused`: the
//   run ended on a write the system refused to a track file (38, 28, 47),
//   whose gathered arcs did not all reach their files, so that no count
//   describes them. Every line of such a run says `refused`, and such a
//   run always leaves one (for the data set it was at, if for nothing
//   else);
// - datum: the data set's, TOKYO or JGD2000;
// - shift: the run's, `none`, `helmert` or `grid:FILE` (FILE the grid file's
//   full name, tab, CR, LF and '%' escaped as above);
// - answer: 1 when the run wrote unnamed roads, else 0;
// - digest: `xxh3:` XXH3-64 of the bytes read from road.atr and then
//   roadntwk.arc, as 16 lower-case hexadecimal digits (of a data set in part
//   up to the end of arc K), `:` road.atr's size, `:` roadntwk.arc's size,
//   in bytes. The bytes read are those of the records the readers took:
//   from each file's start to the end of its last record taken, line ends
//   included (textio::InputDigest).
// No track file can take the log's name: each ends in ".trk".
#ifndef ROAD2TRK_TRACK_RUN_LOG_H_
#define ROAD2TRK_TRACK_RUN_LOG_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace track {

inline constexpr std::string_view RunLogName = "road2trk-runs.txt";
// The unit diagnostics name the log by.
inline constexpr int RunLogUnit = 40;
// The log's first line, without its line end.
inline constexpr std::string_view RunLogHeader =
    "started\tfolder\tsub-folder\toccurrence\tarcs\tdatum\tshift\tanswer\t"
    "digest";

// The digest column: what a data set's road files held when it was read.
struct RoadFilesDigest {
  std::uint64_t xxh3 = 0;
  std::uint64_t attributeSize = 0;
  std::uint64_t arcSize = 0;
  friend bool operator==(const RoadFilesDigest&,
                         const RoadFilesDigest&) = default;
};

enum class LoggedShift { None, Helmert, Grid };

// One line after the header.
struct RunLogEntry {
  std::string started;    // "2026-03-01T09:15:02Z"
  std::string folder;     // as written: UTF-8 with %XX (EscapeLogName)
  std::string subFolder;  // the same
  std::uint32_t occurrence = 1;
  // Nothing: complete; else K. Neither when `refusedWrite`.
  std::optional<std::uint64_t> arcs;
  bool refusedWrite = false;
  bool tokyo = false;  // TOKYO, else JGD2000
  LoggedShift shift = LoggedShift::None;
  std::string gridFile;  // with Grid: as written, escaped
  std::int32_t answer = 0;
  RoadFilesDigest digest;
  friend bool operator==(const RunLogEntry&, const RunLogEntry&) = default;
};

// A folder or sub-folder name from the lists (code page 932 bytes) as the
// log writes it: each character in UTF-8, each byte that is no character
// (an undefined single byte, a lead byte without its trail byte) and every
// tab, CR, LF and '%' as "%XX". Characters are taken from the first byte, so
// the second byte of a pair is never escaped on its own.
std::string EscapeLogName(std::string_view cp932Name);
// Other text the log holds (the grid file's name, already in the system's
// form): tab, CR, LF and '%' as "%XX", every other byte as it is.
std::string EscapeLogText(std::string_view text);
// Undoes either: each "%XX" becomes its byte. Nothing for a '%' without two
// hexadecimal digits after it.
[[nodiscard]] std::optional<std::string> UnescapeLogText(std::string_view text);

// The start column for a moment: UTC, "YYYY-MM-DDThh:mm:ssZ".
std::string FormatStartTime(std::chrono::system_clock::time_point moment);

// The entry's line, CR LF included.
std::string FormatRunLogLine(const RunLogEntry& entry);
// A line without its line end (a CR before the LF already dropped); nothing
// when it is not a line of the form above.
[[nodiscard]] std::optional<RunLogEntry> ParseRunLogLine(std::string_view line);

// A log as read.
struct RunLog {
  bool exists = false;
  std::vector<RunLogEntry> entries;  // in the order of the file
  // Lines that are neither the header nor an entry (edited, or cut short),
  // and the first of them (its line number), 0 when none.
  std::size_t damagedLines = 0;
  std::size_t firstDamagedLine = 0;
  // The last line has no line end: a line appended must begin on a new one.
  bool lastLineOpen = false;
};
RunLog ParseRunLog(std::string_view bytes);

// What the log held of one data set (a folder, sub-folder and occurrence).
struct LoggedDataSet {
  bool held = false;      // a line names it
  bool complete = false;  // one of them says complete
  // Else the most arcs a line gives.
  std::uint64_t arcs = 0;
  // Its last line.
  const RunLogEntry* last = nullptr;
};
// `folder` and `subFolder` as EscapeLogName gives them.
LoggedDataSet FindLoggedDataSet(const RunLog& log, std::string_view folder,
                                std::string_view subFolder,
                                std::uint32_t occurrence);
// The answer of the most recent run (its lines are the last); nothing when
// the log holds no entry.
std::optional<std::int32_t> MostRecentAnswer(const RunLog& log);
// The most recent run ended on a refused write to a track file.
bool LastRunRefusedWrite(const RunLog& log);

// The log's name in the output folder `folder` (empty: the working folder;
// else a full folder name ending in its separator), as the system takes it.
std::string RunLogPath(std::string_view folder);

// Reads the log at `path`; a log that does not exist is empty (exists
// false). A log that exists and cannot be opened or read ends the run with
// the diagnostic of the refusal (9, 30, 39) on RunLogUnit.
RunLog ReadRunLog(std::string_view path);

// Appends `lines` (whole lines, CR LF) to the log at `path` in one write,
// creating it with its header line when it does not exist (or is empty);
// `before` is the log as it was read at the run's start. A refusal (a full
// disk, a read-only log, the file size limit) leaves the log as it was (cut
// back, or removed when this call created it) and ends the run with 38 on
// RunLogUnit naming the log (28 for a refused close) — unless `failing`: the
// run is ending already on a diagnostic or an interrupt, which stands, and
// the refusal is not reported. Either way the output folder's journal is
// kept (KeepJournal): the next run takes this run's arcs back. Before the
// log changes, its length (or its creation) goes into the journal like a
// track file's (RecordBeforeFirstChange), so that a run that dies has its
// lines taken back with its arcs; once appended, the log is synced.
void AppendRunLog(std::string_view path, std::string_view lines,
                  const RunLog& before, bool failing);

}  // namespace track

#endif  // ROAD2TRK_TRACK_RUN_LOG_H_
