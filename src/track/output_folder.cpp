#include "track/output_folder.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "messages/road2trk_text.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "track/run_log.h"
#include "track/track_unit.h"

namespace track {
namespace {

// A line of the folder's, or a part of one, in the console's language and
// encoding.
std::string Said(messages::RoadText id,
                 std::initializer_list<std::string_view> values = {}) {
  return messages::ConsoleLine(id, values);
}

// The journal: this line, then one line per track file, in the order the
// run met them:
//   new 9 Route.trk          the run creates Route.trk (9 bytes of name)
//   was 4711 9 Route.trk     Route.trk held 4711 bytes before the run
//   complete                 the run ended: nothing is to be taken back
// The name's length comes first, so that any byte but NUL may stand in it.
// Each line is written whole in one write, and reaches the disk before its
// track file is touched; a last line without its end (cut short by a crash
// or a power loss while it was written, whatever bytes it then holds) names
// a file that never changed, and is passed over.
constexpr std::string_view JournalHeader = "road2trk journal\n";
constexpr std::string_view CompleteLine = "complete\n";
// A journal larger than this is no journal of a run.
constexpr std::size_t MostJournalBytes = std::size_t{64} << 20;

// The output folder as this process holds it.
struct HeldFolder {
  bool held = false;
  std::string folder;
  std::string lockName;  // the lock file and journal, in the folder
  std::string journalName;
  platform::FolderLock lock;
  bool journalOpen = false;  // the journal is this run's, created and open
  bool keepJournal = false;  // left for the next run to undo this one
  platform::FileHandle journal;
  // The names recorded ahead as files the run creates.
  std::unordered_set<std::string> recordedAhead;
  // The lines written, counted from 1, and those of them that have reached
  // the disk: a file whose line is among the synced ones is written to
  // without a sync.
  std::uint64_t written = 0;
  std::uint64_t synced = 0;
  // The journal's folder entry has reached the disk.
  bool entrySynced = false;
  std::string line;  // the journal line being written, its room kept
};

HeldFolder& Held() {
  static HeldFolder held;
  return held;
}

bool EndsInSeparator(std::string_view path) {
#ifdef _WIN32
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
#else
  return !path.empty() && path.back() == '/';
#endif
}

// `name` in `folder` (empty: the working folder), as the system takes it.
std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !EndsInSeparator(path)) path += '/';
  path += name;
  return path;
}

// The folder as messages show it: absolute and normal, as diagnostics show
// files, without a separator after it (that "." or the output folder's
// full name leaves), but for a root.
std::string FolderShown(std::string_view folder) {
  const bool working = folder.empty() || folder == ".";
  std::string shown = platform::FullPathName(working ? "." : folder);
  if (shown.size() > 1 && EndsInSeparator(shown) &&
      shown[shown.size() - 2] != ':' && shown[shown.size() - 2] != '/' &&
      shown[shown.size() - 2] != '\\') {
    shown.pop_back();
  }
  return shown;
}

void AppendNumber(std::string& out, std::uint64_t v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// A line of the journal.
struct JournalEntry {
  std::string name;
  bool created = false;
  std::uint64_t length = 0;  // before the run, when not created
};

// A track file name the journal may name: a plain name in the folder (no
// separator, so no "..") that ends in ".trk".
bool IsTrackFileName(std::string_view name) {
  return name.ends_with(".trk") && platform::IsPlainFileName(name) &&
         name.find('/') == std::string_view::npos;
}

// The run log is journalled like a track file: a run undone has its lines
// taken back with its arcs. It is not counted among the track files.
bool IsRunLogName(std::string_view name) { return name == RunLogName; }

// Takes a decimal number and the blank after it from `text`.
bool TakeNumber(std::string_view& text, std::uint64_t& value) {
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr == text.data() ||
      ptr == text.data() + text.size() || *ptr != ' ') {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(ptr - text.data()) + 1);
  return true;
}

// Reads the journal's lines; the number of the first damaged line, 0 when
// none is. `complete`: its run ended and marked it so.
std::size_t ParseJournal(std::string_view bytes,
                         std::vector<JournalEntry>& entries, bool& complete) {
  complete = false;
  // A last line without its end was being written when its run stopped:
  // its file was not touched yet.
  bytes = bytes.substr(0, bytes.rfind('\n') + 1);
  if (bytes.empty()) return 0;  // cut short in its first write
  if (!bytes.starts_with(JournalHeader)) return 1;
  bytes.remove_prefix(JournalHeader.size());
  for (std::size_t line = 2; !bytes.empty(); ++line) {
    if (bytes == CompleteLine) {
      complete = true;
      return 0;
    }
    JournalEntry entry;
    std::string_view rest = bytes;
    if (rest.starts_with("new ")) {
      entry.created = true;
      rest.remove_prefix(4);
    } else if (rest.starts_with("was ")) {
      rest.remove_prefix(4);
      if (!TakeNumber(rest, entry.length)) return line;
    } else {
      return line;
    }
    std::uint64_t size = 0;
    if (!TakeNumber(rest, size) || size >= rest.size() || rest[size] != '\n') {
      return line;
    }
    entry.name.assign(rest.substr(0, size));
    entries.push_back(std::move(entry));
    bytes = rest.substr(size + 1);
  }
  return 0;
}

// Ends the run before it begins: the earlier run's journal cannot be used.
[[noreturn]] void RefuseJournal(const HeldFolder& held,
                                std::string_view reason) {
  textio::RefuseRun(
      messages::ConsoleLine(messages::RoadText::JournalUnusable,
                            {platform::FullPathName(held.journalName), reason}),
      JournalRefusedStatus);
}

std::string Why(platform::SystemError error) {
  std::string why =
      platform::ErrorMessage(error, platform::TextEncoding::Cp932);
  return why.empty() ? messages::ConsoleLine(messages::RoadText::SystemRefused)
                     : why;
}

// Ends the run before it begins: a file the journal names cannot be
// restored now, though the journal is sound.
[[noreturn]] void RefuseRestore(const HeldFolder& held, std::string_view path,
                                platform::SystemError error) {
  const bool permission = error == platform::SystemError::AccessDenied &&
                          !platform::HeldByAnotherProgram(error);
  textio::RefuseRun(
      messages::ConsoleLine(permission ? messages::RoadText::RestoreNoAccess
                                       : messages::RoadText::RestoreHeld,
                            {platform::FullPathName(held.journalName),
                             platform::FullPathName(path), Why(error)}),
      FolderRefusedStatus);
}

// Reads the whole journal open on `file`; false with `error` when refused.
bool ReadWhole(platform::FileHandle file, std::string& bytes,
               platform::SystemError& error) {
  char block[64 * 1024];
  for (;;) {
    platform::TransferResult r = platform::ReadSome(file, block, sizeof block);
    if (r.error != platform::SystemError::None) {
      error = r.error;
      return false;
    }
    if (r.count == 0) return true;
    bytes.append(block, r.count);
    if (bytes.size() > MostJournalBytes) {
      error = platform::SystemError::Other;
      return false;
    }
  }
}

// Brings one file back to its state before the run that left the journal:
// removed when that run created it (a file already gone counts as
// removed), else cut back to its length. Safe to make again. False when
// nothing had to change.
bool RestoreFile(const HeldFolder& held, const JournalEntry& entry,
                 const std::string& path, std::uint64_t& removed) {
  if (entry.created) {
    platform::SystemError refused = platform::RemoveByCp932Name(path);
    if (refused != platform::SystemError::None &&
        refused != platform::SystemError::NotFound) {
      RefuseRestore(held, path, refused);
    }
    ++removed;
    return true;
  }
  platform::PlainFileOpen open = platform::OpenPlainFile(path, true);
  if (open.result.error == platform::SystemError::NotFound && !open.link) {
    return false;
  }
  if (open.result.error != platform::SystemError::None) {
    RefuseRestore(held, path, open.result.error);
  }
  platform::FileSize size;
  platform::SystemError refused = platform::SystemError::None;
  bool changed = false;
  if (!platform::SizeOf(open.result.file, size) || size.size > entry.length) {
    refused = platform::TruncateFile(open.result.file, entry.length);
    changed = true;
  }
  (void)platform::CloseFile(open.result.file);
  if (refused != platform::SystemError::None) {
    RefuseRestore(held, path, refused);
  }
  return changed;
}

// Takes the arcs of the run that left the journal back out of its files.
void UndoEarlierRun(HeldFolder& held) {
  platform::PlainFileOpen opened =
      platform::OpenPlainFile(held.journalName, /*forWriting=*/false);
  if (opened.link) RefuseJournal(held, Said(messages::RoadText::JournalIsLink));
  if (!opened.regular) {
    RefuseJournal(held, Said(messages::RoadText::JournalNotRegular));
  }
  if (opened.result.error == platform::SystemError::NotFound) return;
  if (opened.result.error != platform::SystemError::None) {
    RefuseJournal(held, Why(opened.result.error));
  }
  const platform::FileHandle journal = opened.result.file;
  bool owned = false;
  std::string bytes;
  platform::SystemError readError;
  const bool ownerKnown = platform::OwnedByProcessUser(journal, owned);
  const bool read = ownerKnown && owned && ReadWhole(journal, bytes, readError);
  (void)platform::CloseFile(journal);
  if (!ownerKnown) {
    RefuseJournal(held, Said(messages::RoadText::JournalOwnerUnknown));
  }
  if (!owned) RefuseJournal(held, Said(messages::RoadText::JournalOtherUser));
  if (!read) {
    RefuseJournal(
        held, readError == platform::SystemError::Other && readError.code == 0
                  ? Said(messages::RoadText::JournalTooLarge)
                  : Why(readError));
  }
  std::vector<JournalEntry> entries;
  bool complete = false;
  if (std::size_t damaged = ParseJournal(bytes, entries, complete);
      damaged != 0) {
    std::string line;
    AppendNumber(line, damaged);
    RefuseJournal(held, Said(messages::RoadText::JournalLineDamaged, {line}));
  }
  if (complete) entries.clear();

  // Every file is looked at, and those that change opened for writing
  // once, before any is changed; none is held open meanwhile, so that any
  // number of them can be restored under any open-file limit.
  std::vector<const JournalEntry*> restores;
  std::unordered_set<std::string> seen;
  for (const JournalEntry& entry : entries) {
    // The first line of a name tells its state before that run.
    if (!seen.insert(entry.name).second) continue;
    if (!IsTrackFileName(entry.name) && !IsRunLogName(entry.name)) {
      RefuseJournal(
          held, Said(messages::RoadText::JournalNamesStranger, {entry.name}));
    }
    const std::string path = InFolder(held.folder, entry.name);
    platform::PlainFileOpen look = platform::OpenPlainFile(path, false);
    if (look.result.error == platform::SystemError::NotFound && !look.link) {
      continue;  // gone: nothing of that run left in it
    }
    if (look.link) {
      RefuseJournal(held, Said(messages::RoadText::EntryIsLink, {entry.name}));
    }
    if (!look.regular) {
      RefuseJournal(held,
                    Said(messages::RoadText::EntryNotRegular, {entry.name}));
    }
    if (look.result.error != platform::SystemError::None) {
      RefuseRestore(held, path, look.result.error);
    }
    platform::FileSize size;
    const bool sized = platform::SizeOf(look.result.file, size);
    (void)platform::CloseFile(look.result.file);
    if (sized && !entry.created && size.size <= entry.length) continue;
    platform::PlainFileOpen open = platform::OpenPlainFile(path, true);
    if (open.result.error != platform::SystemError::None) {
      RefuseRestore(held, path, open.result.error);
    }
    (void)platform::CloseFile(open.result.file);
    restores.push_back(&entry);
  }

  // One file at a time. A refusal now (a file held since it was looked at)
  // ends the run with what is done staying done and the journal kept: the
  // next run makes the rest.
  std::uint64_t changed = 0;
  std::uint64_t removed = 0;
  for (const JournalEntry* entry : restores) {
    // The run log is restored with the track files, but told apart.
    const bool log = IsRunLogName(entry->name);
    std::uint64_t removedHere = 0;
    if (RestoreFile(held, *entry, InFolder(held.folder, entry->name),
                    removedHere) &&
        !log) {
      ++changed;
    }
    if (!log) removed += removedHere;
  }
  if (platform::SystemError refused =
          platform::RemoveJournalFile(held.journalName);
      refused != platform::SystemError::None) {
    RefuseJournal(
        held, Said(messages::RoadText::JournalNotRemovable, {Why(refused)}));
  }
  if (changed == 0) return;
  std::string files;
  AppendNumber(files, changed);
  std::string gone;
  AppendNumber(gone, removed);
  textio::WriteNote(Said(messages::RoadText::Recovered, {files, gone}));
}

// What stands at the lock file's name, as the refusal names it.
std::string Standing(platform::StandingKind kind) {
  switch (kind) {
    case platform::StandingKind::Folder:
      return Said(messages::RoadText::StandingFolder);
    case platform::StandingKind::Link:
      return Said(messages::RoadText::StandingLink);
    case platform::StandingKind::NamedPipe:
      return Said(messages::RoadText::StandingNamedPipe);
    case platform::StandingKind::Device:
      break;
  }
  return Said(messages::RoadText::StandingDevice);
}

// True when anything stands at the journal's name.
bool JournalPresent(const std::string& journalName) {
  platform::PlainFileOpen look = platform::OpenPlainFile(journalName, false);
  if (look.result.error == platform::SystemError::None) {
    (void)platform::CloseFile(look.result.file);
  }
  return look.link || !look.regular ||
         look.result.error != platform::SystemError::NotFound;
}

// Has every track file the journal names reach the disk: the whole file
// system at once where the system can, else each file alone (their names
// read back from the journal, which takes the run no memory before).
platform::SystemError SyncTrackFiles(HeldFolder& held) {
  platform::SystemError refused;
  if (platform::SyncFileSystemOf(held.journal, refused)) return refused;
  std::string bytes;
  if (refused = platform::SeekToStart(held.journal);
      refused != platform::SystemError::None ||
      !ReadWhole(held.journal, bytes, refused)) {
    return refused;
  }
  std::vector<JournalEntry> entries;
  bool complete = false;
  (void)ParseJournal(bytes, entries, complete);
  for (const JournalEntry& entry : entries) {
    platform::PlainFileOpen open =
        platform::OpenPlainFile(InFolder(held.folder, entry.name), true);
    if (open.result.error != platform::SystemError::None) continue;
    refused = platform::SyncFileData(open.result.file);
    (void)platform::CloseFile(open.result.file);
    if (refused != platform::SystemError::None) return refused;
  }
  return platform::SyncFolderEntries(held.folder);
}

[[noreturn]] void FailJournal(int number, const HeldFolder& held,
                              platform::SystemError cause) {
  textio::FailRun(number, textio::DiagnosticPlace{TrackUnit, held.journalName,
                                                  true, 0, cause});
}

}  // namespace

void TakeOutputFolder(std::string_view folder) {
  HeldFolder& held = Held();
  if (held.held) return;
  const std::string lockName = InFolder(folder, platform::FolderLockName);
  const std::string journalName = InFolder(folder, JournalName);
  platform::FolderLock lock = platform::TakeFolderLock(lockName);
  switch (lock.outcome) {
    case platform::LockOutcome::NotAFile:
      textio::RefuseRun(Said(messages::RoadText::LockStanding,
                             {FolderShown(folder), Standing(lock.standing),
                              platform::FolderLockName}),
                        FolderRefusedStatus);
    case platform::LockOutcome::Held: {
      std::string holder;
      AppendNumber(holder, lock.holder);
      textio::RefuseRun(lock.holder != 0
                            ? Said(messages::RoadText::HeldByRun,
                                   {holder, FolderShown(folder)})
                            : Said(messages::RoadText::HeldByUnknownRun,
                                   {FolderShown(folder)}),
                        FolderHeldStatus);
    }
    case platform::LockOutcome::HeldByProgram:
      textio::RefuseRun(Said(messages::RoadText::HeldByProgram,
                             {platform::FullPathName(lockName)}),
                        FolderHeldStatus);
    case platform::LockOutcome::Refused:
    case platform::LockOutcome::Unprotected:
      // A run that cannot lock the folder never goes on over a journal it
      // could not undo: its undoing would later cut this run's arcs too.
      if (JournalPresent(journalName)) {
        textio::RefuseRun(Said(messages::RoadText::LockRefusedJournal,
                               {platform::FullPathName(journalName),
                                FolderShown(folder), Why(lock.error)}),
                          FolderRefusedStatus);
      }
      // A folder that takes no new file says why at its track files.
      if (lock.outcome == platform::LockOutcome::Unprotected) {
        textio::WriteNote(Said(messages::RoadText::Unprotected,
                               {FolderShown(folder), Why(lock.error)}));
      }
      return;
    case platform::LockOutcome::Taken:
      break;
  }
  held.held = true;
  held.folder.assign(folder);
  held.lockName = lockName;
  held.journalName = journalName;
  held.lock = lock;
  held.journalOpen = false;
  held.keepJournal = false;
  held.written = 0;
  held.synced = 0;
  held.entrySynced = false;
  held.recordedAhead.clear();
  // Room made once: recording a file takes no memory of its own, which
  // would change how the conversion's memory is reused.
  held.line.reserve(256);
  textio::SetReleaseHook(&ReleaseOutputFolder);
  UndoEarlierRun(held);
}

bool OutputFolderJournalled() { return Held().held; }

bool RecordedInJournal(std::string_view name) {
  const HeldFolder& held = Held();
  return held.recordedAhead.count(std::string(name)) > 0;
}

JournalLine RecordBeforeFirstChange(std::string_view name,
                                    std::optional<std::uint64_t> lengthBefore,
                                    bool ahead) {
  HeldFolder& held = Held();
  if (!held.held) return 0;
  // Recorded ahead: its line is among those written so far.
  if (!held.recordedAhead.empty() && RecordedInJournal(name)) {
    return held.written;
  }
  if (ahead) held.recordedAhead.emplace(name);
  std::string& line = held.line;
  line.clear();
  if (!held.journalOpen) {
    platform::OpenResult created =
        platform::CreateJournalFile(held.journalName);
    if (created.error != platform::SystemError::None) {
      FailJournal(textio::OpenDiagnostic(created.error), held, created.error);
    }
    held.journal = created.file;
    held.journalOpen = true;
    line = JournalHeader;
  }
  if (lengthBefore) {
    line += "was ";
    AppendNumber(line, *lengthBefore);
    line += ' ';
  } else {
    line += "new ";
  }
  AppendNumber(line, name.size());
  line += ' ';
  line += name;
  line += '\n';
  // One write, which reaches the disk before the track file is changed.
  platform::TransferResult wrote =
      platform::WriteAll(held.journal, line.data(), line.size());
  if (wrote.error != platform::SystemError::None) {
    FailJournal(textio::WriteError, held, wrote.error);
  }
  // The lines of the files met since the last sync reach the disk together,
  // before a segment is written into any of them (BeforeChangingFiles). A
  // file created meanwhile holds its header alone: after a power loss that
  // leaves it unrecorded, the next run appends to it as to any track file,
  // and it then holds what a new file would.
  return ++held.written;
}

JournalLine LastJournalLine() { return Held().written; }

void BeforeChangingFiles(JournalLine line) {
  HeldFolder& held = Held();
  if (!held.held || held.synced >= std::min(line, held.written)) return;
  if (platform::SystemError refused = platform::SyncFileData(held.journal);
      refused != platform::SystemError::None) {
    FailJournal(textio::WriteError, held, refused);
  }
  if (!held.entrySynced) {
    if (platform::SystemError refused =
            platform::SyncFolderEntries(held.folder);
        refused != platform::SystemError::None) {
      FailJournal(textio::WriteError, held, refused);
    }
    held.entrySynced = true;
  }
  // A sync puts every line written before it on the disk.
  held.synced = held.written;
}

void KeepJournal() { Held().keepJournal = true; }

void ReleaseOutputFolder(bool failing) {
  HeldFolder& held = Held();
  if (!held.held) return;
  held.held = false;
  platform::SystemError refused;
  std::string_view refusedName;
  if (held.journalOpen && held.keepJournal) {
    held.journalOpen = false;
    (void)platform::CloseFile(held.journal);
  }
  if (held.journalOpen) {
    held.journalOpen = false;
    held.synced = held.written;
    // Every track file the run changed reaches the disk, then the mark that
    // the run ended, then the journal goes: a power loss at any moment
    // leaves the whole run, or a journal that takes it back out.
    refused = SyncTrackFiles(held);
    if (refused == platform::SystemError::None) {
      platform::TransferResult wrote = platform::WriteAll(
          held.journal, CompleteLine.data(), CompleteLine.size());
      refused = wrote.error;
    }
    if (refused == platform::SystemError::None) {
      refused = platform::SyncFileData(held.journal);
    }
    if (refused == platform::SystemError::None) {
      refused = platform::RemoveOpenFile(held.journalName, held.journal);
    }
    if (refused != platform::SystemError::None) {
      refusedName = held.journalName;
    }
    (void)platform::CloseFile(held.journal);
  }
  platform::SystemError lockRefused =
      platform::ReleaseFolderLock(held.lockName, held.lock);
  // A lock file the run found there is left as found when it cannot go.
  if (refusedName.empty() && lockRefused != platform::SystemError::None &&
      held.lock.created) {
    refused = lockRefused;
    refusedName = held.lockName;
  }
  if (!failing && !refusedName.empty()) {
    textio::FailRun(
        textio::CloseError,
        textio::DiagnosticPlace{TrackUnit, refusedName, true, 0, refused});
  }
}

}  // namespace track
