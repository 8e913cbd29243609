// The folder a run writes track files into: one run at a time, and what a
// run that did not finish wrote there taken back by the next.
//
// A run takes the folder's lock file (platform::FolderLockName) before it
// asks anything and holds it to its end. The name is looked at first:
// anything but a regular file standing there ends the run, status 5,
// nothing asked, read or written:
//   road2trk: cannot lock /data/tracks: a folder stands at road2trk.lock;
//   remove it to go on
// A second run that finds the lock held (waited for some 100 ms) writes one
// line and nothing else, status 4:
//   road2trk: another run (process 4711) is writing track files in
//   /data/tracks; wait for it to end
// (the process only while it runs; on Windows a program that holds the lock
// file open without sharing it is named instead). A folder that cannot be
// locked for another reason ends the run with 5 when it holds a journal (an
// unprotected run would write past it, and its undoing later cut this run
// out too); without one the run goes on unprotected, no journal written: a
// folder where no file can be made says nothing (its track files will), a
// file system without locks or another user's lock file that cannot be
// opened says so before the question:
//   road2trk: cannot lock /data/tracks (Operation not supported); going on
//   without protection against a second run or a crash
// Another user's lock file that can be locked is left as found.
//
// Before the run first changes a track file it records, in the journal
// beside the lock file, the file's name and its length before the run, or
// that the run creates it: one write per file per run, which reaches the
// disk before the file's first segment does (the lines written before a
// write into one of their files together, with one sync; the journal's
// folder entry with the first). The run's end, however it ends (a severe
// diagnostic, an interrupt, the normal end; a crash aside), has every track
// file reach the disk, then marks the journal complete, syncs it, and removes
// it and the lock file, after every track file is closed. A run that takes the
// lock and finds a journal not marked complete (its writer is gone: it held the
// lock) first takes that run's arcs back out: each file named is cut back
// to its length, or removed if that run created it; then the journal goes
// and, when anything changed, one line says so:
//   road2trk: an earlier run in this folder ended without finishing; its
//   arcs were taken back out of 3 track files (1 removed)
// (the files that changed, the removed ones among them). A journal marked
// complete is removed without a word. A journal that is damaged, names
// anything but a plain track file name in the folder, names a link, or
// belongs to another user leaves everything as it is, status 5:
//   road2trk: cannot undo the earlier run recorded in /data/tracks/
//   road2trk.journal: it names ../x, which is no track file of this folder;
//   move it away to go on
// A file it names that cannot be opened (held by another program, no
// permission) ends the run with 5 too, saying what to do about it. Every
// file is looked at and opened once before any is changed, none held open
// meanwhile; then each is restored alone. The journal stays until all are:
// a restore refused part-way keeps it, and the next run makes the rest
// (cutting back and removing are safe to make again).
//
// This holds against a process that dies (kill -9, a crash, the memory
// killer) and against a power loss after the system took a sync, and the
// locks are only as good as the file system's: on a network file system two
// machines may both take one. A segment someone adds by hand to a track file
// between a crash and the next run is cut with the crashed run's arcs.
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
// A folder that needs the user's hand: what stands at the lock file's name,
// a folder that cannot be locked over a journal, a file the undoing cannot
// open.
inline constexpr int FolderRefusedStatus = 5;

// Takes the output folder `folder` (empty: the working folder; else a
// folder as the system takes it, its track files named in it) for this
// run, as above: ends the run with 4 when another run holds it, with 5 when
// the journal of an earlier run cannot be used; undoes an earlier run that
// did not finish. The folder is held until the run ends, whatever ends it
// (textio's release hook).
void TakeOutputFolder(std::string_view folder);

// A line of the journal, counted from 1 in the order written; 0 for none.
using JournalLine = std::uint64_t;
// Every line written: the default of BeforeChangingFiles.
inline constexpr JournalLine AllJournalLines = ~JournalLine{0};

// Before the run first changes the track file `name` (a plain name in the
// output folder, as it is opened): records its length before the change,
// or nothing when the run is about to create it. Called once per file per
// run, when the run first meets it (a file named twice keeps its first
// line, and a name recorded ahead is not recorded again); nothing when the
// folder is not protected. The line's number (for a name recorded ahead, a
// line at or after its own; 0 when the folder is not protected) goes to
// BeforeChangingFiles before each write of a segment into the file: the
// line reaches the disk before the segment does (a file created meanwhile
// holds its header alone); `ahead` records a file before the run meets it
// (RecordNewFilesAhead). A journal the system refuses to create or to write
// ends the run with the diagnostic of its refusal (30, 38) on unit 30.
JournalLine RecordBeforeFirstChange(std::string_view name,
                                    std::optional<std::uint64_t> lengthBefore,
                                    bool ahead = false);
// The last line written so far (0: none): it and every line before it.
JournalLine LastJournalLine();

// True when the folder is held and its journal records the files changed.
bool OutputFolderJournalled();
// True when the journal already records the file `name`: recorded ahead as
// one the run creates (RecordNewFilesAhead), it is not recorded again.
bool RecordedInJournal(std::string_view name);

// Before a write to a file whose journal line is `line` (or any line
// before it): the lines written up to it reach the disk, with every other
// line written since the last sync, in one sync; nothing to do when they
// are there already. A sync the system refuses ends the run with 38 on
// unit 30.
void BeforeChangingFiles(JournalLine line = AllJournalLines);

// The run's end closes the journal and leaves it in place instead of
// removing it, so that the next run takes this run back whole: for a run
// whose run log could not be appended.
void KeepJournal();

// Implementation details follow.
// Lets the folder go: the track files synced, the journal marked complete,
// synced and removed, then the lock file removed. A sync or removal the
// system refuses ends a run that is not failing already with 28 (a journal
// not marked complete then takes the run back out next time).
void ReleaseOutputFolder(bool failing);

}  // namespace track

#endif  // ROAD2TRK_TRACK_OUTPUT_FOLDER_H_
