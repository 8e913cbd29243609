// What a run records, data set by data set, for its output folder's run log
// (track/run_log.h), and what it tells at its end of the data sets the log
// already held:
//   road2trk: 6 of 6 data sets had been converted into this folder before;
//   their arcs are now in the track files more than once (see --resume)
//   road2trk: this folder also holds Tokyo-datum tracks converted with
//   --datum-shift helmert; they lie 400 to 500 m from this run's
// (each on one line).
//
// The walk tells the book each data set in its turn (Meet). A data set
// converted in the order (sub_folder.h's ProcessSubFolder) is followed
// through the digest its road files' channel feeds: the arc reader marks it
// before every arc, so the mark tells how many arcs are done. One converted
// ahead and written in the order (CommitSubFolder) is told each arc's place
// as it goes to its file (Reached). A data set is logged complete when its
// last arc is handed over; a run that ends inside one logs the arcs before
// the one it was at (K), when there are any.
#ifndef ROAD2TRK_DRIVER_RUN_LOG_BOOK_H_
#define ROAD2TRK_DRIVER_RUN_LOG_BOOK_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geodesy/vertex_conversion.h"
#include "textio/channel.h"
#include "textio/input_digest.h"
#include "track/run_log.h"
#include "track/track_file.h"

namespace driver {

class RunLogBook {
 public:
  // The run's start: the log as it was read then (at `logPath`), the run's
  // start time (FormatStartTime), its datum shift and grid file (the name
  // the run opens it by).
  void Open(std::string logPath, track::RunLog before, std::string started,
            geodesy::DatumShiftMethod shift, std::string_view gridFile);
  // The start-up answer, once given.
  void SetAnswer(std::int32_t answer) { answer_ = answer == 1 ? 1 : 0; }

  // The walk meets the data set of `folder` and `subFolder` (list names,
  // code page 932 bytes) in its turn.
  void Meet(std::string_view folder, std::string_view subFolder);

  // With --resume: the data set met last is skipped (the log holds it
  // complete), or converted from arc `arcs` + 1 (arcs 1 to `arcs` are read
  // again, not converted): it is logged only once it gets past them, and it
  // does not count as converted before.
  void Skip() { hasCurrent_ = false; }
  void ResumeFrom(std::uint64_t arcs);

  // The data set met last is converted in the order: the digest its road
  // files' channel feeds (FileChannel::DigestInto), started over.
  textio::InputDigest& StartReading();
  // After each road file is opened, the attribute file first: its size.
  void NoteRoadFile(const textio::FileChannel& roadFile);
  // Once the attribute file is read: the data set lies on the Tokyo datum.
  void NoteDatum(bool tokyo) { current_.tokyo = tokyo; }

  // The data set met last was converted ahead and is written in the order:
  // its datum and its files' sizes; no arc is written yet.
  void StartCommitting(bool tokyo, const track::RoadFilesDigest& files);
  // Arcs 1 to `arcs` are written or were not to be, the digest of the bytes
  // read up to them `xxh3`.
  void Reached(std::int64_t arcs, std::uint64_t xxh3);

  // The data set met last is converted whole: the digest of everything its
  // readers took, from the channel's digest, or given.
  void Complete();
  void Complete(std::uint64_t xxh3);

  // The run's end: appends this run's lines to the log when there are any
  // (track::AppendRunLog, `failing` as there). Once only; false when it was
  // done before. `refusedWrite`: the run ends on a write refused to a track
  // file (track::TrackFiles::WriteRefused); every line then says so, and
  // the data set the run was at has one even when none of its arcs count.
  bool Append(bool failing, bool refusedWrite = false);

  // The lines the run ends with (without "road2trk: "), in their order:
  // the data sets converted before, the datum shifts mixed; none when there
  // is nothing to say.
  std::vector<std::string> ClosingNotes() const;

  // This run's lines as they are appended.
  std::string Lines(bool refusedWrite = false) const;
  // Data sets this run converted (complete, or in part up to an arc), and
  // those of them the log held before the run.
  std::uint64_t Converted() const;
  std::uint64_t ConvertedBefore() const;

 private:
  struct DataSet {
    track::RunLogEntry entry;
    bool heldBefore = false;
    bool tokyo = false;
    bool reading = false;           // followed through digest_
    bool complete = false;          // logged complete already
    std::int64_t arcs = 0;          // when not reading
    int roadFiles = 0;              // sizes noted
    std::uint64_t resumedFrom = 0;  // arcs read again, not converted
  };
  // The data set met last as it stands now; nothing when no arc of it
  // counts yet.
  std::optional<track::RunLogEntry> CurrentEntry() const;

  bool open_ = false;
  std::string path_;
  track::RunLog before_;
  // "folder\tsub-folder\toccurrence" of every data set the log held.
  std::unordered_set<std::string> held_;
  // Shifts of Tokyo-datum data sets the log held, the last grid file named.
  bool loggedShift_[3] = {false, false, false};
  std::string loggedGridFile_;

  std::string started_;
  track::LoggedShift shift_ = track::LoggedShift::None;
  std::string gridFile_;  // escaped
  std::int32_t answer_ = 0;

  // Times each folder and sub-folder (list bytes) was met.
  std::map<std::pair<std::string, std::string>, std::uint32_t> met_;
  std::vector<track::RunLogEntry> done_;  // complete, in the run's order
  std::uint64_t doneBefore_ = 0;          // of them, held before
  DataSet current_;
  bool hasCurrent_ = false;
  textio::InputDigest digest_;
  bool appended_ = false;
};

// While it lives, a run that ends on a severe diagnostic or an interrupt
// appends `book`'s lines to the log and writes its closing notes after the
// diagnostic, once every channel is closed (textio's record hook); `files`
// tells whether a track file refused a write.
class RecordAtRunEnd {
 public:
  RecordAtRunEnd(RunLogBook& book, const track::TrackFiles& files);
  ~RecordAtRunEnd();
  RecordAtRunEnd(const RecordAtRunEnd&) = delete;
  RecordAtRunEnd& operator=(const RecordAtRunEnd&) = delete;
};

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_RUN_LOG_BOOK_H_
