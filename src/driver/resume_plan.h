// --resume: what becomes of each data set the walk meets, from what the
// output folder's run log (track/run_log.h) holds of it.
//
// The walk meets the data sets in the lists' order; the k-th time it meets
// a folder and sub-folder, that data set is
// - skipped (echoed, its attribute file read for the selector its name
//   records leave to the run, nothing converted) when the log holds it
//   complete at least k times, whichever occurrences its lines name;
// - converted from arc K + 1 when the log holds arcs 1 to K of that
//   occurrence (the most any line gives), arcs 1 to K read, not converted;
// - converted as usual otherwise.
// So a run that stopped (an interrupt, a crash the journal undid, a severe
// diagnostic the user then mended), resumed, leaves the track files as one
// uninterrupted run leaves them.
//
// Before anything is asked, read or written, the data sets the log holds
// are read again as the run reads them (the attribute file, then the arc
// file up to arc K or whole) and their digests compared with the logged
// ones (SurveyResume): a data set whose road files changed cannot be
// resumed. The attribute file's size is compared too; the arc file's only
// for a data set logged complete: past arc K of one logged in part lies
// what a mend changes and what the run is to convert.
#ifndef ROAD2TRK_DRIVER_RESUME_PLAN_H_
#define ROAD2TRK_DRIVER_RESUME_PLAN_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "track/run_log.h"

namespace driver {

struct ResumeStep {
  enum Kind { Convert, Skip, FromArc };
  Kind kind = Convert;
  // FromArc: arcs 1 to `arcs` are converted already.
  std::uint64_t arcs = 0;
  // Skip, FromArc: the digest logged for the data set (that of the most
  // recent complete line, or of the line that gives `arcs`).
  track::RoadFilesDigest digest;
};

class ResumePlan {
 public:
  // No plan: every data set is converted.
  ResumePlan() = default;
  explicit ResumePlan(const track::RunLog& log);

  bool active() const { return active_; }
  // The next data set of the walk, its folder and sub-folder as the lists
  // give them (code page 932 bytes); called once per data set, in the
  // lists' order.
  ResumeStep Next(std::string_view folder, std::string_view subFolder);

 private:
  struct Logged {
    std::uint32_t completeCount = 0;
    track::RoadFilesDigest completeDigest;  // of the most recent
    // By occurrence: the most arcs a line gives, and that line's digest.
    std::map<std::uint32_t, std::pair<std::uint64_t, track::RoadFilesDigest>>
        inPart;
  };
  bool active_ = false;
  // By escaped folder and sub-folder (as the log writes them).
  std::map<std::pair<std::string, std::string>, Logged> logged_;
  // Times each folder and sub-folder (list bytes) was met.
  std::map<std::pair<std::string, std::string>, std::uint32_t> met_;
};

// What the lists and road files say against the log, before the run.
struct ResumeSurvey {
  // Data sets the lists name (as far as they can be read), and those of
  // them the log holds complete.
  std::uint64_t dataSets = 0;
  std::uint64_t complete = 0;
  // Every list was read to its end.
  bool listsRead = true;
  // Data sets the log holds whose road files changed (or can no longer be
  // read as they were), and the first of them as "FOLDER\SUB" (list bytes).
  std::uint64_t changed = 0;
  std::string firstChanged;
};

// Reads dir1.txt and every sub-folder list in the working folder, and the
// road files of every data set `log` holds, as above. Reports nothing: a
// list that cannot be read ends the survey there, and the run reports it
// in its turn.
ResumeSurvey SurveyResume(const track::RunLog& log);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_RESUME_PLAN_H_
