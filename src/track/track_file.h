// The road track files of a run: opening one for an arc, appending after its
// last line or creating it, and keeping it open for the road's next arc.
//
// Track files stay open across arcs: every file the run meets, where the
// open-file limit allows (it is raised toward the system's most), else a
// bounded cache of the most recently used ones, each on its own channel
// (unit 30). Each file's arcs are gathered: an arc's segment (its title and
// vertex lines) is added whole to the file's buffer, and the buffer is handed
// to the system in one write at the file's end when it is full (GatherBytes;
// before a segment that would pass it), when all buffers together pass
// GatherBudget (the fullest go first), when the file is let go, and at the
// run's end however it ends (a severe diagnostic, an interrupt or normally:
// textio's HeldOutput). A write holds
// whole segments only, so that a line another program appends lands between
// two segments, and every track file holds its header and whole segments at
// every moment the run can end. A crash is the exception: a kill while the
// system is part-way through a write.
//
// A segment of more than MaxSegmentWrite (4 MiB, some 150,000 vertices) is
// not gathered: the file's buffer goes out first, then the segment in pieces
// of whole lines as it is laid out. A run that ends inside it leaves it out:
// a file created for it is removed, any other cut back to its length before
// it.
//
// An existing file is scanned record by record to its end when the run first
// meets it, so that a file this system cannot read is refused before
// anything is added to it; read-only, folder and uncreatable files are
// refused then too, at the arc that meets them. After that the run trusts
// what it knows of the file: it looks at the file (one fstat on the open
// handle) before each gathered write only, and when another program changed
// it meanwhile (its size or modification time is not as this run left it) it
// is scanned again then; a file deleted meanwhile is let go and its name
// opened anew, as a fresh open would. A file let go and met again is scanned
// again only when it changed since. A write the system refuses (a full disk,
// the file-size limit) ends the run with 38 on that file, which is cut back
// to its length before the write (removed when this run created it and
// nothing reached it), and every other buffer is dropped; when the run is
// already ending, that stands and the refusal only cuts back. A new file is
// created with its header, so that a line another program appends before
// the first gathered write still follows it; an existing file that is empty
// when a write reaches it gets the header first. A run that ends leaving a
// file it created without any of its arcs removes it.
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
#include <vector>

#include "platform/platform.h"
#include "textio/channel.h"
#include "track/gather_buffer.h"
#include "track/native_names.h"
#include "track/output_folder.h"
#include "track/track_unit.h"

namespace track {

// Files the process keeps for other uses than track files: the lists, the
// road files and the console.
inline constexpr std::size_t ReservedFiles = 32;
// A file's buffer holds this many bytes at most: it goes out when it is
// full, or when the next segment would pass it (a segment as large goes out
// with it).
inline constexpr std::size_t GatherBytes = std::size_t{16} << 10;
// The storage of all buffers together: past it the fullest go out until a
// quarter of it is free again.
inline constexpr std::size_t GatherBudget = std::size_t{32} << 20;
// A segment handed over in one write at most: a longer one goes in pieces.
inline constexpr std::size_t MaxSegmentWrite = std::size_t{4} << 20;
// In a journalled run, which syncs every file it changed at its end: once a
// file has this many bytes written since the system last began putting it
// on the disk, the system begins again with them, so that the end waits
// less for the largest files. The smaller ones wait for the end: beginning
// each write's few pages costs the run more than the end's one sync of them
// all.
inline constexpr std::uint64_t WritebackBytes = std::uint64_t{1} << 20;

// What a run has written into its track files: whole arcs handed over (an
// arc left out is not counted), their vertex lines, and the files that got
// them, created by the run or found existing (an empty one included).
struct TrackCounts {
  std::uint64_t arcs = 0;
  std::uint64_t vertices = 0;
  std::uint64_t newFiles = 0;
  std::uint64_t appendedFiles = 0;
};

// The track files of a run: those held open, their gathered segments, and
// what the run knows of the files it has written.
class TrackFiles final : private textio::HeldOutput {
 public:
  // Holds at most `capacity` files open (at least one); gathers up to
  // `gatherBytes` per file and `budget` in all.
  explicit TrackFiles(std::size_t capacity = DefaultCapacity(0),
                      std::size_t gatherBytes = GatherBytes,
                      std::size_t budget = GatherBudget);
  TrackFiles(const TrackFiles&) = delete;
  TrackFiles& operator=(const TrackFiles&) = delete;
  // Drops what is still gathered: the run's end has handed it out.
  ~TrackFiles();

  // The open-file limit, raised toward the system's most
  // (platform::RaiseOpenFileLimit), less ReservedFiles and `otherFiles`
  // (those the run's worker threads may hold), at least one.
  static std::size_t DefaultCapacity(std::size_t otherFiles = 0);

  // Where what is reported about the current arc's lines happens: its file,
  // under the name the arc gave it.
  textio::DiagnosticPlace Place() const;
  // Files held open now.
  std::size_t OpenCount() const;
  // Bytes gathered and not yet written, in all.
  std::size_t GatheredBytes() const;
  // The most the buffers held at once: the slots written to (those free
  // again included) and the buffers on the heap. Never more than the budget
  // and one segment (MaxSegmentWrite and an arc header and vertex line): a
  // buffer that finds no slot free has the fullest go out first, and one
  // larger than a slot goes out as soon as it is gathered.
  std::size_t PeakHeldBytes() const { return peakHeld_; }
  // Writes every buffer out and closes every file held open (38 when a write
  // is refused, 28 when a close is): the run's normal end.
  void CloseAll();

  // Writes the track files into `folder` (platform::FullFolderName: a full
  // path ending in its separator) instead of the working folder, which an
  // empty one stands for. Set before the first file is opened. Diagnostics
  // then name the files in that folder.
  void SetFolder(std::string folder);
  const TrackCounts& counts() const { return counts_; }
  // The run is ending on a write, close or open for writing of a track
  // file that the system refused (38, 28, 47), or a buffer could not be
  // written as it ended: what the files hold is no longer what the arcs
  // handed over say.
  bool WriteRefused() const { return writeRefused_; }

 private:
  friend void OpenTrackFile(TrackFiles& files, std::string_view fileName,
                            textio::NameSource nameSource);
  friend void WriteSegmentPiece(TrackFiles& files, std::string_view piece);
  friend void EndSegment(TrackFiles& files, std::string_view last);
  friend void RecordNewFilesAhead(TrackFiles& files,
                                  const std::vector<std::string>& names);

  using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

  struct Held {
    Held(std::string_view n, GatherSlots& slots) : name(n), gathered(slots) {}
    std::string name;    // as composed: the key of the cache
    std::string native;  // as opened
    // Bytes of the segment going out in pieces so far.
    std::uint64_t pieceBytes = 0;
    // Among counts_'s files since this open.
    bool inCounts = false;
    textio::FileChannel channel{TrackUnit};
    // The file as this run last left it (after its scan or its last write);
    // !stamped when the system could not tell.
    bool stamped = false;
    platform::FileStamp left;
    bool created = false;  // by this run
    // Segments of this run reached it (else, created, it holds the header
    // alone).
    bool segmentsReached = false;
    // Its line in the output folder's journal (or a later one), which
    // reaches the disk before a segment of this run reaches the file.
    JournalLine journalLine = 0;
    // Its length when the system last began putting it on the disk (or when
    // it was opened): what the next writeback begins with.
    std::uint64_t writebackFrom = 0;
    // Other names of the same file (links; letter case on Windows), which
    // share its buffer so that its segments keep the order of the arcs.
    std::vector<std::string> aliases;
    // Identifies the file among those held open (byFile_), when keyed.
    bool keyed = false;
    FileKey key;
    GatherBuffer gathered;    // whole segments not yet written
    std::size_t counted = 0;  // its storage, as counted in the budget
    // A segment beyond MaxSegmentWrite is going out in pieces, after a file
    // of piecesStart bytes (when piecesSized); piecesReached once a piece
    // reached it.
    bool inPieces = false;
    bool piecesSized = false;
    bool piecesReached = false;
    std::uint64_t piecesStart = 0;
  };
  using HeldList = std::list<Held>;  // the most recently used first

  // The one place where the run first meets a file (and meets it anew after
  // letting it go or finding it deleted): opens `held.native` as existing
  // (scanned unless known unchanged) or creates it.
  void OpenFile(Held& held, textio::NameSource nameSource);
  void OpenAnew(std::string_view fileName, textio::NameSource nameSource);
  // Looks at the file before a write: scanned again when changed, opened
  // anew when deleted. False when its size could not be told.
  bool LookBeforeWrite(Held& held);
  // The gathered write: the buffer, after the header when the file is
  // empty, in one write. `failing`: the run is ending already.
  void Emit(Held& held, bool failing);
  void EmitFullest();
  // Adds a whole segment to the file's buffer; writes out what passes the
  // limits.
  void Gather(Held& held, std::string_view segment);
  // Drops the file's buffer unwritten.
  void Drop(Held& held);
  void Restamp(Held& held);
  // A segment in pieces: the buffer goes out first; a refused piece ends the
  // run with 38 and the segment left out (LeavePiecesOut).
  void BeginPieces(Held& held);
  void WritePiece(Held& held, std::string_view piece);
  void LeavePiecesOut(Held& held);
  void Let(HeldList::iterator held);
  // An arc of `segmentBytes` (its title lines and vertex lines) is the
  // file's.
  void CountArc(Held& held, std::uint64_t segmentBytes);
  // The name as diagnostics show it: in the folder (SetFolder).
  std::string Shown(std::string_view fileName) const;
  // A write refused: 38 on the file, the other buffers dropped unless the
  // run is ending already.
  [[noreturn]] void Refused(textio::FileChannel& channel,
                            platform::SystemError refused);
  void ReleaseAtRunEnd(bool failing) override;

  std::size_t capacity_;
  std::size_t gatherBytes_;
  std::size_t budget_;
  std::size_t gatheredStorage_ = 0;  // storage of all buffers
  std::size_t peakHeld_ = 0;
  // Declared before the files, whose buffers give their slots back.
  GatherSlots slots_;
  // A refused write ends the run: the other buffers are dropped.
  bool dropGathered_ = false;
  // The run is ending on a severe diagnostic or an interrupt.
  bool ending_ = false;
  bool writeRefused_ = false;
  HeldList held_;
  std::unordered_map<std::string, HeldList::iterator, NameHash, std::equal_to<>>
      byName_;
  std::map<FileKey, HeldList::iterator> byFile_;
  Held* current_ = nullptr;
  std::string_view currentName_;
  // Files this run created or scanned and let go, with their state then.
  std::map<FileKey, platform::FileStamp> known_;
  // Of those, the files this run created.
  std::set<FileKey> created_;
  // Mutable: the native name of the current arc's file is looked up for
  // its diagnostics.
  mutable NativeNames names_;
  std::string folder_;
  TrackCounts counts_;
  // The files counts_ counts.
  std::set<FileKey> countedFiles_;
};

// Opens `fileName` in the working directory (or the folder of SetFolder)
// for one arc, whose segment then
// goes to it (EndSegment): a file held open is taken up again without a
// look at it; an existing file (read-write, else read-only, else write-only)
// is scanned and appended to; a file that cannot be opened is created. A
// name holding a folder separator or a NUL byte, or one that is not code
// page 932 text, ends the run with 43 before any open, its second line naming
// `nameSource`, where the road's name was read; a lead byte left alone at the
// end of the stem is left out (native_names.h). Failures of the scan or the
// creation end the run, and so does a file that can only be read (47),
// before the arc's vertices are read.
void OpenTrackFile(TrackFiles& files, std::string_view fileName,
                   textio::NameSource nameSource = {});

// Hands a piece of the arc's segment (whole lines, MaxSegmentWrite bytes or
// so) to the system now: the arc passes MaxSegmentWrite. The file's
// gathered segments go out before the first piece.
void WriteSegmentPiece(TrackFiles& files, std::string_view piece);

// Ends the arc: the rest of its segment, `last`, is gathered for its file
// (or, after pieces, written out at once); the file stays open for the
// road's next arc.
void EndSegment(TrackFiles& files, std::string_view last);

// Before a batch of arcs whose track files are `names` (as composed, as
// OpenTrackFile takes them; empty ones skipped): those the run has not met
// and that do not exist are recorded in the output folder's journal as
// files the run creates, their lines put on the disk together by the sync
// before the first segment written into any of them. Nothing is reported here:
// a name that is no file name is passed over, and refused at its arc.
void RecordNewFilesAhead(TrackFiles& files,
                         const std::vector<std::string>& names);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_FILE_H_
