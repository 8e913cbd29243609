// The road track files of a run: opening one for an arc, appending after its
// last line or creating it, and keeping it open for the road's next arc.
//
// Track files are kept open across arcs for speed, and for nothing else: a
// bounded cache holds the most recently written ones, each on its own
// channel (unit 30), so that the next arc of a road costs one look at the
// file's state and one write. Everything else is as if every arc opened its
// file, appended its segment and closed it again. Writes go to the file's
// end as it is then (a line another program appended is never overwritten),
// and a severe diagnostic, an interrupt or the run's end closes every file
// through the channel registry.
//
// An arc is the unit of a track file: it is written whole or not at all.
// Its segment (with the five header lines when the file is new) is handed to
// the system in one write at the arc's end, so that a line another program
// appends lands between two segments. A segment of more than
// textio::FileChannel::UnitPieceBytes (4 MiB, some 150,000 vertices) goes in
// pieces of whole lines as it is laid out. A run that ends inside an arc
// (an interrupt, a severe diagnostic while its vertices are read, a write
// the system refuses) leaves the arc out: a file created for it is removed,
// any other is cut back to its length before the arc when a piece had
// reached it. Only a crash can still cut a segment: a kill while the system
// is part-way through the arc's write.
//
// An existing file is scanned record by record to its end before the first
// append, so that a file this system cannot read is refused before anything
// is added to it. The scan happens at most once per run for each file: a file
// this run created or scanned is appended to directly while its size and
// modification time are those this run left it with (for a file held open,
// its size is the one this run's writes made). A file deleted while held open
// is let go and its name opened anew, as a fresh open would. An existing file
// that is empty gets the header before its first segment, as a new one does.
// The bytes written are the same either way; a road met in many arcs costs
// no more per arc than one met once.
#ifndef ROAD2TRK_TRACK_TRACK_FILE_H_
#define ROAD2TRK_TRACK_TRACK_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"
#include "textio/channel.h"
#include "track/native_names.h"

namespace track {

inline constexpr int TrackUnit = 30;
// Track files held open at most; fewer when the process may open fewer files
// (the open-file limit less ReservedFiles, for the lists, the road files and
// the console).
inline constexpr std::size_t MaxOpenTrackFiles = 256;
inline constexpr std::size_t ReservedFiles = 32;

// What a run has written into its track files: whole arcs handed to the
// system (an arc left out is not counted), their vertex lines, and the
// files that got them, created by the run or found existing (an empty one
// included).
struct TrackCounts {
  std::uint64_t arcs = 0;
  std::uint64_t vertices = 0;
  std::uint64_t newFiles = 0;
  std::uint64_t appendedFiles = 0;
};

// The track files of a run: those held open, and what the run knows of the
// files it has written.
class TrackFiles {
 public:
  // Holds at most `capacity` files open (at least one).
  explicit TrackFiles(std::size_t capacity = DefaultCapacity(0));
  TrackFiles(const TrackFiles&) = delete;
  TrackFiles& operator=(const TrackFiles&) = delete;

  // MaxOpenTrackFiles, or the open-file limit less ReservedFiles and
  // `otherFiles` (those the run's worker threads may hold) when that is
  // lower, at least one.
  static std::size_t DefaultCapacity(std::size_t otherFiles = 0);

  // The channel of the file opened last (OpenTrackFile); what is reported
  // about the arc's lines names its Place().
  textio::FileChannel& channel() { return current_->channel; }
  // Files held open now.
  std::size_t OpenCount() const;
  // Closes every file held open (28 when a close is refused): the run's end.
  void CloseAll();

  // Writes the track files into `folder` (platform::FullFolderName: a full
  // path ending in its separator) instead of the working folder, which an
  // empty one stands for. Set before the first file is opened. Diagnostics
  // then name the files in that folder.
  void SetFolder(std::string folder);
  const TrackCounts& counts() const { return counts_; }

 private:
  friend void OpenTrackFile(TrackFiles& files, std::string_view fileName,
                            textio::NameSource nameSource);
  friend void WriteSegmentPiece(TrackFiles& files, std::string_view piece);
  friend void EndSegment(TrackFiles& files, std::string_view last);

  struct Held {
    explicit Held(std::string_view n) : name(n) {}
    std::string name;  // as composed, the key of the cache
    textio::FileChannel channel{TrackUnit};
    bool sizeKnown = false;
    std::uint64_t size = 0;  // what this run's writes made it
    // The arc in progress goes after the header (a new or empty file).
    bool needsHeader = false;
    std::uint64_t headerBytes = 0;  // of those the arc in progress wrote
    bool created = false;           // by this open
    bool counted = false;           // among counts_'s files since this open
  };
  using HeldList = std::list<Held>;  // the most recently used first

  bool Resume(HeldList::iterator held);
  void OpenAnew(std::string_view fileName, textio::NameSource nameSource);
  void Let(HeldList::iterator held);
  // An arc of `segmentBytes` (its title lines and vertex lines) is in the
  // file.
  void CountArc(Held& held, std::uint64_t segmentBytes);
  // The name as diagnostics show it: in the folder (SetFolder).
  std::string Shown(std::string_view fileName) const;

  using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  std::size_t capacity_;
  HeldList held_;
  std::unordered_map<std::string, HeldList::iterator, NameHash, std::equal_to<>>
      byName_;
  Held* current_ = nullptr;
  // Files this run created or scanned and let go, with their state then.
  std::map<FileKey, platform::FileStamp> known_;
  NativeNames names_;
  std::string folder_;
  TrackCounts counts_;
  // The files counts_ counts.
  std::set<FileKey> countedFiles_;
};

// Opens `fileName` in the working directory (or the folder of SetFolder)
// for one arc, whose segment then
// goes to channel(): a file held open is taken up again (scanned anew first
// when another program changed it); an existing file (read-write, else
// read-only, else write-only) is positioned after its last byte; a file that
// cannot be opened is created. A new or empty file gets the header in the
// arc's write. A name holding a folder separator or a NUL byte, or one that
// is not code page 932 text, ends the run with 43 before any open, its
// second line naming `nameSource`, where the road's name was read; a lead
// byte left alone at the end of the stem is left out (native_names.h).
// Failures of the scan, the creation or the positioning end the run, and so
// does a file that can only be read (47), before the arc's vertices are read.
void OpenTrackFile(TrackFiles& files, std::string_view fileName,
                   textio::NameSource nameSource = {});

// A segment handed over in one write at most: a longer one goes in pieces.
inline constexpr std::size_t MaxSegmentWrite =
    textio::FileChannel::UnitPieceBytes;

// Hands a piece of the arc's segment (whole lines, MaxSegmentWrite bytes or
// so) to the system now: the arc passes MaxSegmentWrite.
void WriteSegmentPiece(TrackFiles& files, std::string_view piece);

// Ends the arc: the rest of its segment, `last`, is written out in one write
// (38 when refused, the arc left out as above); the file stays open for the
// road's next arc.
void EndSegment(TrackFiles& files, std::string_view last);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_FILE_H_
