#include "track/track_file.h"

#include <algorithm>
#include <optional>

#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "track/output_folder.h"
#include "trackformat/track_format.h"

namespace track {
namespace {

// A new file's header goes into the room a buffer's slot keeps before its
// bytes.
static_assert(trackformat::FileHeader.size() <= GatherBuffer::HeaderRoom);

// Reads the file's records as free-form text values to its end.
void ScanToEnd(textio::FileChannel& channel) {
  textio::RecordSource source(channel);
  textio::TextField line(120);
  const textio::FreeFormItem item[] = {textio::FreeFormItem::Text(line)};
  while (textio::TryReadFreeForm(source, item) == textio::ReadOutcome::Done) {
  }
}

void Rescan(textio::FileChannel& channel) {
  channel.Rewind();
  ScanToEnd(channel);
  channel.PositionAtEnd();
}

}  // namespace

TrackFiles::TrackFiles(std::size_t capacity, std::size_t gatherBytes,
                       std::size_t budget)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      gatherBytes_(gatherBytes),
      budget_(budget),
      slots_(gatherBytes + GatherBuffer::HeaderRoom, budget) {
  textio::RegisterHeldOutput(this);
}

TrackFiles::~TrackFiles() { textio::UnregisterHeldOutput(this); }

std::size_t TrackFiles::DefaultCapacity(std::size_t otherFiles) {
  std::size_t limit = platform::RaiseOpenFileLimit();
  std::size_t reserved = ReservedFiles + otherFiles;
  return limit > reserved ? limit - reserved : 1;
}

textio::DiagnosticPlace TrackFiles::Place() const {
  textio::DiagnosticPlace place = current_->channel.Place();
  // The name as opened (in the output folder, in the system's form), under
  // the arc's spelling of it.
  place.fileName = names_.Of(currentName_, {});
  return place;
}

std::size_t TrackFiles::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(held_.begin(), held_.end(),
                    [](const Held& h) { return h.channel.IsOpen(); }));
}

std::size_t TrackFiles::GatheredBytes() const {
  std::size_t bytes = 0;
  for (const Held& h : held_) bytes += h.gathered.size();
  return bytes;
}

void TrackFiles::OpenFile(Held& held, textio::NameSource nameSource) {
  textio::FileChannel& channel = held.channel;
  // The journal names the file in the output folder.
  const std::string_view plain =
      std::string_view(held.native).substr(folder_.size());
  if (!channel.OpenExisting(held.native)) {
    held.journalLine = RecordBeforeFirstChange(plain, std::nullopt);
    channel.CreateNew(held.native, nameSource);
    held.created = true;
    held.segmentsReached = false;
    // The header goes in at once: a line another program appends before the
    // first gathered write then still follows it.
    platform::SystemError refused = channel.WriteWhole(trackformat::FileHeader);
    if (refused != platform::SystemError::None) {
      channel.RemoveFile();
      Refused(channel, refused);
    }
    held.left = {};
    held.left.size = trackformat::FileHeader.size();
    held.stamped = channel.Stamp(held.left);
    held.writebackFrom = held.left.size;
    return;
  }
  platform::FileStamp now;
  platform::SystemError why;
  // A file whose length cannot be told can be neither journalled nor cut
  // back after a refused write: it is never written.
  if (!channel.Stamp(now, &why)) {
    textio::FailRun(textio::ReadError, channel.Place(why));
  }
  auto known = known_.find({now.device, now.inode});
  // Met for the first time in this run; else recorded when first met.
  held.journalLine = known == known_.end()
                         ? RecordBeforeFirstChange(plain, now.size)
                         : LastJournalLine();
  bool unchanged = known != known_.end() && known->second.SameContentAs(now);
  if (!unchanged) {
    Rescan(channel);
    known_[{now.device, now.inode}] = now;
  }
  // Still the file this run created (and let go): a refused write may
  // remove it while nothing has reached it.
  held.created = unchanged && created_.count({now.device, now.inode}) > 0;
  held.segmentsReached = true;
  held.stamped = true;
  held.left = now;
  held.writebackFrom = now.size;
}

void TrackFiles::OpenAnew(std::string_view fileName,
                          textio::NameSource nameSource) {
  // A name that is no text is refused before anything is closed or opened.
  std::string_view native = names_.Of(fileName, nameSource);
  if (held_.size() >= capacity_) Let(std::prev(held_.end()));
  held_.emplace_front(fileName, slots_);
  HeldList::iterator held = held_.begin();
  held->native.assign(native);
  auto named = byName_.emplace(held->name, held).first;
  current_ = &*held;
  currentName_ = named->first;
  OpenFile(*held, nameSource);
  if (!held->stamped) return;
  const FileKey key{held->left.device, held->left.inode};
  auto same = byFile_.find(key);
  if (same == byFile_.end()) {
    byFile_.emplace(key, held);
    held->keyed = true;
    held->key = key;
    return;
  }
  // Another name of a file held open (a link; on Windows the same name in
  // other letters): the name joins it, so that its arcs keep their order.
  byName_.erase(named);
  held->channel.Close();
  held_.erase(held);
  HeldList::iterator other = same->second;
  other->aliases.emplace_back(fileName);
  named = byName_.emplace(other->aliases.back(), other).first;
  current_ = &*other;
  currentName_ = named->first;
}

bool TrackFiles::LookBeforeWrite(Held& held) {
  textio::FileChannel& channel = held.channel;
  platform::FileStamp now;
  if (!channel.Stamp(now)) {
    // Nothing known of it: scanned again, its length not told.
    Rescan(channel);
    held.stamped = false;
    return false;
  }
  if (now.links == 0) {
    // Deleted meanwhile: let go, and the name opened as a fresh open would.
    if (held.keyed) byFile_.erase(held.key);
    held.keyed = false;
    channel.Close();
    OpenFile(held, {});
    return held.stamped;
  }
  if (!held.stamped || !held.left.SameContentAs(now)) Rescan(channel);
  held.stamped = true;
  held.left = now;
  return true;
}

void TrackFiles::Restamp(Held& held) {
  held.stamped = held.channel.IsOpen() && held.channel.Stamp(held.left);
}

void TrackFiles::Drop(Held& held) {
  gatheredStorage_ -= held.counted;
  held.counted = 0;
  held.gathered.Release();
}

void TrackFiles::Emit(Held& held, bool failing) {
  if (held.gathered.empty()) return;
  // Out of the buffer before anything can end the run: a file refused now
  // has its segments dropped, the others go out.
  GatherBuffer bytes = std::move(held.gathered);
  gatheredStorage_ -= held.counted;
  held.counted = 0;
  const bool sized = LookBeforeWrite(held);
  const std::uint64_t length = held.left.size;
  textio::FileChannel& channel = held.channel;
  BeforeChangingFiles(held.journalLine);
  platform::SystemError refused = channel.WriteWhole(
      sized && length == 0 ? bytes.WithHeader(trackformat::FileHeader)
                           : bytes.bytes());
  if (refused != platform::SystemError::None) {
    if (held.created && !held.segmentsReached && sized &&
        length == trackformat::FileHeader.size()) {
      // Nothing of the run's arcs reached it: it goes, as if never met.
      channel.RemoveFile();
    } else if (sized && channel.HandedLast() > 0) {
      channel.CutBack(length);
    }
    writeRefused_ = true;
    if (failing) return;
    Refused(channel, refused);
  }
  held.segmentsReached = true;
  // A journalled run syncs every file it changed at its end: the bytes of a
  // file that has taken WritebackBytes since go to the disk meanwhile.
  const std::uint64_t end = length + channel.HandedLast();
  if (OutputFolderJournalled() && sized && end > held.writebackFrom &&
      end - held.writebackFrom >= WritebackBytes) {
    channel.StartWriteback(held.writebackFrom, end - held.writebackFrom);
    held.writebackFrom = end;
  }
  Restamp(held);
}

void TrackFiles::Refused(textio::FileChannel& channel,
                         platform::SystemError refused) {
  if (!ending_) dropGathered_ = true;
  writeRefused_ = true;
  textio::FailRun(textio::WriteError, channel.Place(refused));
}

void TrackFiles::EmitFullest() {
  std::vector<Held*> fullest;
  for (Held& h : held_) {
    if (!h.gathered.empty()) fullest.push_back(&h);
  }
  std::stable_sort(fullest.begin(), fullest.end(),
                   [](const Held* a, const Held* b) {
                     return a->gathered.size() > b->gathered.size();
                   });
  for (Held* h : fullest) {
    if (gatheredStorage_ <= budget_ - budget_ / 4) return;
    Emit(*h, /*failing=*/false);
  }
}

void TrackFiles::Gather(Held& held, std::string_view segment) {
  // A buffer holds gatherBytes_ at most: one that would pass it goes out
  // first, and a segment that fills one alone goes out with it.
  if (!held.gathered.empty() &&
      held.gathered.size() + segment.size() > gatherBytes_) {
    Emit(held, /*failing=*/false);
  }
  // A buffer held on the heap because every slot is taken would add to the
  // slots written to: the fullest go out first, giving theirs back.
  if (held.gathered.empty() && segment.size() <= gatherBytes_ &&
      slots_.Exhausted()) {
    EmitFullest();
  }
  held.gathered.Append(segment);
  gatheredStorage_ += held.gathered.storage() - held.counted;
  held.counted = held.gathered.storage();
  peakHeld_ = std::max(peakHeld_, gatheredStorage_ + slots_.IdleBytes());
  if (held.gathered.size() >= gatherBytes_) Emit(held, /*failing=*/false);
  if (gatheredStorage_ > budget_) EmitFullest();
}

void TrackFiles::BeginPieces(Held& held) {
  bool sized;
  if (held.gathered.empty()) {
    sized = LookBeforeWrite(held);
  } else {
    Emit(held, /*failing=*/false);
    sized = held.stamped;
  }
  held.inPieces = true;
  held.piecesReached = false;
  held.piecesSized = sized;
  held.piecesStart = held.left.size;
}

void TrackFiles::WritePiece(Held& held, std::string_view piece) {
  textio::FileChannel& channel = held.channel;
  platform::SystemError refused;
  BeforeChangingFiles(held.journalLine);
  if (!held.piecesReached && held.piecesSized && held.piecesStart == 0) {
    // An existing file found empty: the header first, as a new one has.
    std::string first(trackformat::FileHeader);
    first.append(piece);
    refused = channel.WriteWhole(first);
  } else {
    refused = channel.WriteWhole(piece);
  }
  if (channel.HandedLast() > 0) held.piecesReached = true;
  if (refused != platform::SystemError::None) {
    LeavePiecesOut(held);
    Refused(channel, refused);
  }
}

void TrackFiles::LeavePiecesOut(Held& held) {
  held.inPieces = false;
  if (!held.piecesReached || !held.piecesSized) return;
  if (held.created && !held.segmentsReached &&
      held.piecesStart == trackformat::FileHeader.size()) {
    held.channel.RemoveFile();
  } else {
    held.channel.CutBack(held.piecesStart);
  }
}

// Closes a held file (28 when refused) after its buffer, noting its state
// for the scan-once rule.
void TrackFiles::Let(HeldList::iterator held) {
  Emit(*held, /*failing=*/false);
  textio::FileChannel& channel = held->channel;
  if (channel.IsOpen()) {
    platform::FileStamp now;
    if (channel.Stamp(now)) {
      known_[{now.device, now.inode}] = now;
      if (held->created) created_.insert({now.device, now.inode});
    }
  }
  if (current_ == &*held) current_ = nullptr;
  auto named = byName_.find(held->name);
  if (named != byName_.end() && named->second == held) byName_.erase(named);
  for (const std::string& alias : held->aliases) byName_.erase(alias);
  if (held->keyed) byFile_.erase(held->key);
  // The entry goes even when the close is refused and ends the run.
  HeldList letGo;
  letGo.splice(letGo.begin(), held_, held);
  // Set while the close is under way: a refused one ends the run in it.
  const bool refusedBefore = writeRefused_;
  writeRefused_ = true;
  letGo.front().channel.Close();
  writeRefused_ = refusedBefore;
}

void TrackFiles::CloseAll() {
  for (Held& h : held_) Emit(h, /*failing=*/false);
  while (!held_.empty()) Let(std::prev(held_.end()));
}

void TrackFiles::ReleaseAtRunEnd(bool failing) {
  if (!failing) {
    CloseAll();
    return;
  }
  ending_ = true;
  for (Held& h : held_) {
    if (h.inPieces) LeavePiecesOut(h);
  }
  for (Held& h : held_) {
    if (dropGathered_) {
      Drop(h);
      continue;
    }
    // Nothing more is reported: a file refused now keeps what it holds.
    (void)textio::CaptureDiagnostic([&] { Emit(h, /*failing=*/true); });
    Drop(h);
  }
  // A file created for an arc left out (or whose segments were dropped)
  // goes, as if the run had never met it, unless another program wrote to
  // it meanwhile.
  for (Held& h : held_) {
    platform::FileStamp now;
    if (h.created && !h.segmentsReached && h.channel.IsOpen() &&
        h.channel.Stamp(now) && now.size == trackformat::FileHeader.size()) {
      h.channel.RemoveFile();
    }
  }
}

void TrackFiles::SetFolder(std::string folder) {
  folder_ = folder;
  names_.SetFolder(std::move(folder));
}

std::string TrackFiles::Shown(std::string_view fileName) const {
  return folder_ + std::string(fileName);
}

void TrackFiles::CountArc(Held& held, std::uint64_t segmentBytes) {
  // Every vertex line has the same width.
  ++counts_.arcs;
  counts_.vertices += (segmentBytes - trackformat::SegmentHeaderBytes) /
                      trackformat::VertexLineBytes;
  if (held.inCounts) return;
  held.inCounts = true;
  // A file counts once, however often it is let go and opened again and
  // under whichever name (Windows names ignore letter case).
  platform::FileStamp stamp;
  if (held.channel.Stamp(stamp) &&
      !countedFiles_.insert({stamp.device, stamp.inode}).second) {
    return;
  }
  ++(held.created ? counts_.newFiles : counts_.appendedFiles);
}

void OpenTrackFile(TrackFiles& files, std::string_view fileName,
                   textio::NameSource nameSource) {
  // A name held open passed the check when it was opened; it is trusted
  // until its next gathered write.
  auto held = files.byName_.find(fileName);
  if (held != files.byName_.end()) {
    files.held_.splice(files.held_.begin(), files.held_, held->second);
    files.current_ = &*held->second;
    files.currentName_ = held->first;
  } else {
    if (!platform::IsPlainFileName(fileName)) {
      textio::FailRun(
          textio::FileNameError,
          textio::DiagnosticPlace{
              TrackUnit, files.Shown(fileName), true, 0, {}, nameSource});
    }
    files.OpenAnew(fileName, nameSource);
  }
  if (!files.current_->channel.Writable()) {
    textio::DiagnosticPlace place = files.Place();
    // The system's reason the file could not be opened for writing.
    place.cause = files.current_->channel.WriteRefusedCause();
    files.writeRefused_ = true;
    textio::FailRun(textio::WriteToReadOnly, place);
  }
}

void WriteSegmentPiece(TrackFiles& files, std::string_view piece) {
  TrackFiles::Held& held = *files.current_;
  if (!held.inPieces) {
    files.BeginPieces(held);
    held.pieceBytes = 0;
  }
  files.WritePiece(held, piece);
  held.pieceBytes += piece.size();
}

void EndSegment(TrackFiles& files, std::string_view last) {
  TrackFiles::Held& held = *files.current_;
  if (!held.inPieces) {
    files.Gather(held, last);
    files.CountArc(held, last.size());
    return;
  }
  if (!last.empty()) files.WritePiece(held, last);
  held.inPieces = false;
  held.segmentsReached = true;
  files.Restamp(held);
  files.CountArc(held, held.pieceBytes + last.size());
}

void RecordNewFilesAhead(TrackFiles& files,
                         const std::vector<std::string>& names) {
  if (!OutputFolderJournalled()) return;
  for (const std::string& name : names) {
    if (name.empty() || files.byName_.count(name) > 0) continue;
    std::optional<std::string> native = platform::NativeTrackFileName(name);
    if (!native || !platform::IsPlainFileName(*native) ||
        RecordedInJournal(*native)) {
      continue;
    }
    platform::PlainFileOpen look =
        platform::OpenPlainFile(files.folder_ + *native, false);
    if (look.result.error == platform::SystemError::None) {
      (void)platform::CloseFile(look.result.file);
    }
    if (look.result.error != platform::SystemError::NotFound || look.link) {
      continue;  // there already: recorded with its length when met
    }
    (void)RecordBeforeFirstChange(*native, std::nullopt, /*ahead=*/true);
  }
}

}  // namespace track
