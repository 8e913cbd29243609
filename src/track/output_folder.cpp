#include "track/output_folder.h"

#include <charconv>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "track/run_log.h"
#include "track/track_unit.h"

namespace track {
namespace {

// The journal: this line, then one line per track file, in the order the
// run met them:
//   new 9 Route.trk          the run creates Route.trk (9 bytes of name)
//   was 4711 9 Route.trk     Route.trk held 4711 bytes before the run
// The name's length comes first, so that any byte but NUL may stand in it.
// Each line is written whole in one write; a line cut short by a crash is
// the one whose write was in progress, before its track file was touched,
// and is passed over.
constexpr std::string_view JournalHeader = "road2trk journal\n";
// A journal larger than this is no journal of a run.
constexpr std::size_t MostJournalBytes = std::size_t{64} << 20;

// The output folder as this process holds it.
struct HeldFolder {
  bool held = false;
  std::string folder;
  std::string lockName;  // the lock file and journal, in the folder
  std::string journalName;
  platform::FileHandle lock;
  bool journalOpen = false;  // the journal is this run's, created and open
  bool keepJournal = false;  // left for the next run to undo this one
  platform::FileHandle journal;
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
// none is.
std::size_t ParseJournal(std::string_view bytes,
                         std::vector<JournalEntry>& entries) {
  if (bytes.size() < JournalHeader.size()) {
    // Cut short in its first write: nothing was recorded.
    return JournalHeader.starts_with(bytes) ? 0 : 1;
  }
  if (!bytes.starts_with(JournalHeader)) return 1;
  bytes.remove_prefix(JournalHeader.size());
  for (std::size_t line = 2; !bytes.empty(); ++line) {
    JournalEntry entry;
    std::string_view rest = bytes;
    if (rest.starts_with("new ")) {
      entry.created = true;
      rest.remove_prefix(4);
    } else if (rest.starts_with("was ")) {
      rest.remove_prefix(4);
      if (!TakeNumber(rest, entry.length)) return line;
    } else {
      // A line cut short by the crash, not yet ended.
      if (bytes.find('\n') == std::string_view::npos &&
          (std::string_view("new ").starts_with(bytes) ||
           std::string_view("was ").starts_with(bytes))) {
        return 0;
      }
      return line;
    }
    std::uint64_t size = 0;
    if (TakeNumber(rest, size) && size < rest.size() && rest[size] == '\n') {
      entry.name.assign(rest.substr(0, size));
      entries.push_back(std::move(entry));
      bytes = rest.substr(size + 1);
      continue;
    }
    // The last line without its end (no name holds a line feed): its write
    // never finished.
    return bytes.find('\n') == std::string_view::npos ? 0 : line;
  }
  return 0;
}

// Ends the run before it begins: the earlier run's journal cannot be used.
[[noreturn]] void RefuseJournal(const HeldFolder& held,
                                std::string_view reason) {
  textio::RefuseRun("cannot undo the earlier run recorded in " +
                        platform::FullPathName(held.journalName) + ": " +
                        std::string(reason) + "; move it away to go on",
                    JournalRefusedStatus);
}

std::string Why(platform::SystemError error) {
  std::string why =
      platform::ErrorMessage(error, platform::TextEncoding::Cp932);
  return why.empty() ? std::string("the system refused it") : why;
}

// A file named in the journal, opened before anything is changed.
struct Restore {
  const JournalEntry* entry;
  std::string path;
  platform::FileHandle file;
  bool open = false;
};

// Closes what the undoing holds open (it ends the run before it begins, or
// has changed what it must).
void CloseAll(std::vector<Restore>& files) {
  for (Restore& r : files) {
    if (r.open) (void)platform::CloseFile(r.file);
    r.open = false;
  }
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

// Takes the arcs of the run that left the journal back out of its files.
void UndoEarlierRun(HeldFolder& held) {
  platform::PlainFileOpen opened =
      platform::OpenPlainFile(held.journalName, /*forWriting=*/false);
  if (opened.link) RefuseJournal(held, "it is a link");
  if (!opened.regular) RefuseJournal(held, "it is no regular file");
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
  if (!ownerKnown) RefuseJournal(held, "its owner cannot be told");
  if (!owned) RefuseJournal(held, "it belongs to another user");
  if (!read) {
    RefuseJournal(
        held, readError == platform::SystemError::Other && readError.code == 0
                  ? std::string("it is too large to be a journal")
                  : Why(readError));
  }
  std::vector<JournalEntry> entries;
  if (std::size_t damaged = ParseJournal(bytes, entries); damaged != 0) {
    std::string reason = "its line ";
    AppendNumber(reason, damaged);
    reason += " is damaged";
    RefuseJournal(held, reason);
  }

  // Every file is looked at before any is changed; those that change are
  // open for writing first.
  std::vector<Restore> files;
  std::unordered_set<std::string> seen;
  for (const JournalEntry& entry : entries) {
    // The first line of a name tells its state before that run.
    if (!seen.insert(entry.name).second) continue;
    if (!IsTrackFileName(entry.name) && !IsRunLogName(entry.name)) {
      CloseAll(files);
      RefuseJournal(held, "it names " + entry.name +
                              ", which is no track file of this folder");
    }
    Restore r{&entry, InFolder(held.folder, entry.name), {}, false};
    platform::PlainFileOpen look = platform::OpenPlainFile(r.path, false);
    if (look.result.error == platform::SystemError::NotFound && !look.link) {
      continue;  // gone: nothing of that run left in it
    }
    std::string problem;
    if (look.link) {
      problem = entry.name + " is a link";
    } else if (!look.regular) {
      problem = entry.name + " is no regular file";
    } else if (look.result.error != platform::SystemError::None) {
      problem = entry.name + ": " + Why(look.result.error);
    }
    if (problem.empty()) {
      platform::FileSize size;
      const bool sized = platform::SizeOf(look.result.file, size);
      (void)platform::CloseFile(look.result.file);
      if (sized && !entry.created && size.size <= entry.length) continue;
      platform::PlainFileOpen open = platform::OpenPlainFile(r.path, true);
      if (open.result.error == platform::SystemError::None) {
        r.file = open.result.file;
        r.open = true;
        files.push_back(std::move(r));
        continue;
      }
      problem = entry.name + ": " + Why(open.result.error);
    }
    CloseAll(files);
    RefuseJournal(held, problem);
  }

  std::uint64_t changed = 0;
  std::uint64_t removed = 0;
  for (Restore& r : files) {
    platform::SystemError refused;
    if (r.entry->created) {
      (void)platform::CloseFile(r.file);
      r.open = false;
      refused = platform::RemoveByCp932Name(r.path);
      if (refused == platform::SystemError::None &&
          !IsRunLogName(r.entry->name)) {
        ++removed;
      }
    } else {
      refused = platform::TruncateFile(r.file, r.entry->length);
    }
    if (refused != platform::SystemError::None) {
      // What is done stays done; the journal stays to be used again.
      CloseAll(files);
      RefuseJournal(held, r.entry->name + ": " + Why(refused));
    }
    if (!IsRunLogName(r.entry->name)) ++changed;
  }
  CloseAll(files);
  if (platform::SystemError refused =
          platform::RemoveByCp932Name(held.journalName);
      refused != platform::SystemError::None) {
    RefuseJournal(held, "it cannot be removed: " + Why(refused));
  }
  std::string note =
      "an earlier run in this folder ended without finishing; its arcs were "
      "taken back out of ";
  AppendNumber(note, changed);
  note += " track files (";
  AppendNumber(note, removed);
  note += " removed)";
  textio::WriteNote(note);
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
  platform::FolderLock lock = platform::TakeFolderLock(lockName);
  switch (lock.outcome) {
    case platform::LockOutcome::Refused:
      return;  // not protected: the run goes on as without a lock
    case platform::LockOutcome::Held: {
      std::string line = "another run ";
      if (lock.holder != 0) {
        line += "(process ";
        AppendNumber(line, lock.holder);
        line += ") ";
      }
      line += "is writing track files in " + FolderShown(folder) +
              "; wait for it to end";
      textio::RefuseRun(line, FolderHeldStatus);
    }
    case platform::LockOutcome::Taken:
      break;
  }
  held.held = true;
  held.folder.assign(folder);
  held.lockName = lockName;
  held.journalName = InFolder(folder, JournalName);
  held.lock = lock.file;
  held.journalOpen = false;
  held.keepJournal = false;
  // Room made once: recording a file takes no memory of its own, which
  // would change how the conversion's memory is reused.
  held.line.reserve(256);
  textio::SetReleaseHook(&ReleaseOutputFolder);
  UndoEarlierRun(held);
}

void RecordBeforeFirstChange(std::string_view name,
                             std::optional<std::uint64_t> lengthBefore) {
  HeldFolder& held = Held();
  if (!held.held) return;
  std::string& line = held.line;
  line.clear();
  if (!held.journalOpen) {
    platform::OpenResult created = platform::CreateNewFile(held.journalName);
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
  // One write, which has reached the file before the track file is
  // changed; not synced: the journal is for a process that dies, not for
  // the machine.
  platform::TransferResult wrote =
      platform::WriteAll(held.journal, line.data(), line.size());
  if (wrote.error != platform::SystemError::None) {
    FailJournal(textio::WriteError, held, wrote.error);
  }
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
    refused = platform::RemoveByCp932Name(held.journalName);
    if (refused != platform::SystemError::None) {
      // A journal left behind would undo this run: it is emptied, and an
      // empty one undoes nothing.
      (void)platform::TruncateFile(held.journal, 0);
      refusedName = held.journalName;
    }
    (void)platform::CloseFile(held.journal);
  }
  platform::SystemError lockRefused =
      platform::ReleaseFolderLock(held.lockName, held.lock);
  if (refusedName.empty() && lockRefused != platform::SystemError::None) {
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
