#include "driver/run_log_book.h"

#include "messages/fill.h"
#include "messages/road2trk_text.h"
#include "textio/diagnostics.h"

namespace driver {
namespace {

std::string HeldKey(std::string_view folder, std::string_view subFolder,
                    std::uint32_t occurrence) {
  std::string key(folder);
  key += '\t';
  key += subFolder;
  key += '\t';
  key += std::to_string(occurrence);
  return key;
}

std::size_t ShiftIndex(track::LoggedShift shift) {
  return static_cast<std::size_t>(shift);
}

// How the option that chose `shift` reads in a note.
std::string ShiftInWords(track::LoggedShift shift, std::string_view gridFile) {
  switch (shift) {
    case track::LoggedShift::Helmert:
      return "--datum-shift helmert";
    case track::LoggedShift::Grid:
      return "--datum-grid " +
             track::UnescapeLogText(gridFile).value_or(std::string(gridFile));
    case track::LoggedShift::None:
      break;
  }
  return messages::ConsoleLine(messages::RoadText::NoDatumShift);
}

RunLogBook* recordingBook = nullptr;
const track::TrackFiles* recordingFiles = nullptr;

void RecordRunEnd(bool failing) {
  if (recordingBook == nullptr) return;
  // Normally the run appends before its end; here it ends on a diagnostic or
  // an interrupt, whose line went before.
  if (!failing) return;
  (void)recordingBook->Append(
      /*failing=*/true,
      recordingFiles != nullptr && recordingFiles->WriteRefused());
  for (const std::string& note : recordingBook->ClosingNotes()) {
    textio::WriteNote(note);
  }
  recordingBook = nullptr;
}

}  // namespace

void RunLogBook::Open(std::string logPath, track::RunLog before,
                      std::string started, geodesy::DatumShiftMethod shift,
                      std::string_view gridFile) {
  open_ = true;
  path_ = std::move(logPath);
  before_ = std::move(before);
  for (const track::RunLogEntry& e : before_.entries) {
    held_.insert(HeldKey(e.folder, e.subFolder, e.occurrence));
    if (e.tokyo) {
      loggedShift_[ShiftIndex(e.shift)] = true;
      if (e.shift == track::LoggedShift::Grid) loggedGridFile_ = e.gridFile;
    }
  }
  started_ = std::move(started);
  switch (shift) {
    case geodesy::DatumShiftMethod::None:
      shift_ = track::LoggedShift::None;
      break;
    case geodesy::DatumShiftMethod::GeocentricTranslation:
      shift_ = track::LoggedShift::Helmert;
      break;
    case geodesy::DatumShiftMethod::Grid:
      shift_ = track::LoggedShift::Grid;
      gridFile_ = track::EscapeLogText(gridFile);
      break;
  }
}

void RunLogBook::Meet(std::string_view folder, std::string_view subFolder) {
  const std::uint32_t occurrence =
      ++met_[{std::string(folder), std::string(subFolder)}];
  current_ = DataSet{};
  hasCurrent_ = true;
  track::RunLogEntry& e = current_.entry;
  e.started = started_;
  e.folder = track::EscapeLogName(folder);
  e.subFolder = track::EscapeLogName(subFolder);
  e.occurrence = occurrence;
  e.shift = shift_;
  e.gridFile = gridFile_;
  current_.heldBefore =
      held_.contains(HeldKey(e.folder, e.subFolder, occurrence));
}

void RunLogBook::ResumeFrom(std::uint64_t arcs) {
  current_.resumedFrom = arcs;
  // The remainder of a data set is no second conversion of it.
  current_.heldBefore = false;
}

textio::InputDigest& RunLogBook::StartReading() {
  current_.reading = true;
  current_.complete = false;
  current_.entry.digest = {};
  current_.roadFiles = 0;
  digest_.Reset();
  return digest_;
}

void RunLogBook::NoteRoadFile(const textio::FileChannel& roadFile) {
  platform::FileSize size;
  if (!roadFile.Size(size)) size.size = 0;
  track::RoadFilesDigest& d = current_.entry.digest;
  (current_.roadFiles++ == 0 ? d.attributeSize : d.arcSize) = size.size;
}

void RunLogBook::StartCommitting(bool tokyo,
                                 const track::RoadFilesDigest& files) {
  current_.reading = false;
  current_.complete = false;
  current_.tokyo = tokyo;
  current_.arcs = 0;
  current_.entry.digest = files;
}

void RunLogBook::Reached(std::int64_t arcs, std::uint64_t xxh3) {
  current_.arcs = arcs;
  current_.entry.digest.xxh3 = xxh3;
}

void RunLogBook::Complete() { Complete(digest_.AtMark()); }

void RunLogBook::Complete(std::uint64_t xxh3) {
  if (!hasCurrent_) return;
  track::RunLogEntry e = current_.entry;
  e.arcs.reset();
  e.tokyo = current_.tokyo;
  e.answer = answer_;
  e.digest.xxh3 = xxh3;
  done_.push_back(std::move(e));
  if (current_.heldBefore) ++doneBefore_;
  hasCurrent_ = false;
}

std::optional<track::RunLogEntry> RunLogBook::CurrentEntry() const {
  if (!hasCurrent_) return std::nullopt;
  const std::int64_t arcs =
      current_.reading ? digest_.MarkLabel() : current_.arcs;
  if (arcs <= 0 || static_cast<std::uint64_t>(arcs) <= current_.resumedFrom) {
    return std::nullopt;
  }
  track::RunLogEntry e = current_.entry;
  e.arcs = static_cast<std::uint64_t>(arcs);
  e.tokyo = current_.tokyo;
  e.answer = answer_;
  if (current_.reading) e.digest.xxh3 = digest_.AtMark();
  return e;
}

std::string RunLogBook::Lines(bool refusedWrite) const {
  std::string lines;
  for (track::RunLogEntry e : done_) {
    e.refusedWrite = refusedWrite;
    lines += track::FormatRunLogLine(e);
  }
  std::optional<track::RunLogEntry> e = CurrentEntry();
  if (!e && refusedWrite && hasCurrent_) {
    e = current_.entry;
    e->tokyo = current_.tokyo;
    e->answer = answer_;
  }
  if (e) {
    e->refusedWrite = refusedWrite;
    lines += track::FormatRunLogLine(*e);
  }
  return lines;
}

std::uint64_t RunLogBook::Converted() const {
  return done_.size() + (CurrentEntry() ? 1 : 0);
}

std::uint64_t RunLogBook::ConvertedBefore() const {
  return doneBefore_ + (CurrentEntry() && current_.heldBefore ? 1 : 0);
}

bool RunLogBook::Append(bool failing, bool refusedWrite) {
  if (!open_ || appended_) return false;
  appended_ = true;
  const std::string lines = Lines(refusedWrite);
  if (!lines.empty()) track::AppendRunLog(path_, lines, before_, failing);
  return true;
}

std::vector<std::string> RunLogBook::ClosingNotes() const {
  std::vector<std::string> notes;
  if (!open_) return notes;
  if (const std::uint64_t before = ConvertedBefore(); before > 0) {
    notes.push_back(messages::ConsoleLine(
        messages::RoadText::ConvertedBefore,
        {messages::Grouped(before), messages::Grouped(Converted())}));
  }
  bool tokyo = false;
  for (const track::RunLogEntry& e : done_) tokyo = tokyo || e.tokyo;
  if (std::optional<track::RunLogEntry> e = CurrentEntry()) {
    tokyo = tokyo || e->tokyo;
  }
  if (!tokyo) return notes;
  // The shift logged that lies farthest from this run's: with no shift on
  // one side, 400 to 500 m; the two shifts, some metres.
  using track::LoggedShift;
  std::optional<LoggedShift> other;
  if (shift_ != LoggedShift::None &&
      loggedShift_[ShiftIndex(LoggedShift::None)]) {
    other = LoggedShift::None;
  } else {
    for (LoggedShift s : {LoggedShift::Helmert, LoggedShift::Grid}) {
      if (s != shift_ && loggedShift_[ShiftIndex(s)]) {
        other = s;
        break;
      }
    }
  }
  if (!other) return notes;
  const bool shiftsOnly =
      *other != LoggedShift::None && shift_ != LoggedShift::None;
  notes.push_back(
      messages::ConsoleLine(shiftsOnly ? messages::RoadText::MixedShiftsNear
                                       : messages::RoadText::MixedShiftsFar,
                            {ShiftInWords(*other, loggedGridFile_)}));
  return notes;
}

RecordAtRunEnd::RecordAtRunEnd(RunLogBook& book,
                               const track::TrackFiles& files) {
  recordingBook = &book;
  recordingFiles = &files;
  textio::SetRecordHook(&RecordRunEnd);
}

RecordAtRunEnd::~RecordAtRunEnd() {
  recordingBook = nullptr;
  recordingFiles = nullptr;
  textio::SetRecordHook(nullptr);
}

}  // namespace driver
