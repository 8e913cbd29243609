// The folder a run writes track files into: one run at a time, and what a
// run that did not finish wrote there taken back by the next.
//
// A run takes the folder's lock file (platform::FolderLockName) before it
// asks anything and holds it to its end. A second run that finds it held
// writes one line and nothing else, status 4:
//   road2trk: another run (process 4711) is writing track files in
//   /data/tracks; wait for it to end
// A folder that refuses the lock file (read-only, no permission, a file
// system without locks) is not protected: the run goes on without lock and
// journal, exactly as it would without them.
//
// Before the run first changes a track file it records, in the journal
// beside the lock file, the file's name and its length before the run, or
// that the run creates it: one write per file per run, which has reached
// the file (not the disk: nothing is synced) before the file's first byte
// does. The run's end, however it ends (a severe diagnostic, an interrupt,
// the normal end; a crash aside), removes the journal and the lock file,
// after every track file is closed. A run that takes the lock and finds a
// journal (its writer is gone: it held the lock) first takes that run's
// arcs back out: each file named is cut back to its length, or removed if
// that run created it; then the journal goes and one line says so:
//   road2trk: an earlier run in this folder ended without finishing; its
//   arcs were taken back out of 3 track files (1 removed)
// (the files that changed, the removed ones among them). A journal that is
// damaged, names anything but a plain track file name in the folder, names
// a link, or belongs to another user, or a file it names that cannot be
// opened for writing, leaves everything as it is, status 5:
//   road2trk: cannot undo the earlier run recorded in /data/tracks/
//   road2trk.journal: it names ../x, which is no track file of this folder;
//   move it away to go on
// Every file is opened before any is changed, so that the undoing is done
// whole or not at all; an undoing that fails part-way keeps the journal
// and can be made again.
//
// This holds against a process that dies (kill -9, a crash, the memory
// killer), not against a power loss, and the locks are only as good as the
// file system's: on a network file system two machines may both take one.
#ifndef ROAD2TRK_TRACK_OUTPUT_FOLDER_H_
#define ROAD2TRK_TRACK_OUTPUT_FOLDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace track {

// The journal's name in the folder; no track file can take it.
inline constexpr std::string_view JournalName = "road2trk.journal";

// Exit statuses of a run that may not begin.
inline constexpr int FolderHeldStatus = 4;
inline constexpr int JournalRefusedStatus = 5;

// Takes the output folder `folder` (empty: the working folder; else a
// folder as the system takes it, its track files named in it) for this
// run, as above: ends the run with 4 when another run holds it, with 5 when
// the journal of an earlier run cannot be used; undoes an earlier run that
// did not finish. The folder is held until the run ends, whatever ends it
// (textio's release hook).
void TakeOutputFolder(std::string_view folder);

// Before the run first changes the track file `name` (a plain name in the
// output folder, as it is opened): records its length before the change,
// or nothing when the run is about to create it. Called once per file per
// run, when the run first meets it (a file named twice keeps its first
// line); nothing when the folder is not protected. A journal the system
// refuses to create or to write ends the run with the diagnostic of its
// refusal (30, 38) on unit 30.
void RecordBeforeFirstChange(std::string_view name,
                             std::optional<std::uint64_t> lengthBefore);

// The run's end closes the journal and leaves it in place instead of
// removing it, so that the next run takes this run back whole: for a run
// whose run log could not be appended.
void KeepJournal();

// Implementation details follow.
// Lets the folder go: removes the journal, then the lock file. A removal
// the system refuses ends a run that is not failing already with 28.
void ReleaseOutputFolder(bool failing);

}  // namespace track

#endif  // ROAD2TRK_TRACK_OUTPUT_FOLDER_H_
