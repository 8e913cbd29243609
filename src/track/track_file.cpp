#include "track/track_file.h"

#include <algorithm>

#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "track/output_folder.h"
#include "track/track_writer.h"

namespace track {
namespace {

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

TrackFiles::TrackFiles(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

std::size_t TrackFiles::DefaultCapacity(std::size_t otherFiles) {
  std::size_t limit = platform::OpenFileLimit();
  std::size_t reserved = ReservedFiles + otherFiles;
  std::size_t room = limit > reserved ? limit - reserved : 1;
  return std::clamp<std::size_t>(room, 1, MaxOpenTrackFiles);
}

// The file held for an earlier arc, taken up for this one. False when it was
// deleted meanwhile and has been let go.
bool TrackFiles::Resume(HeldList::iterator held) {
  held_.splice(held_.begin(), held_, held);
  textio::FileChannel& channel = held->channel;
  channel.ResetLineNumber();
  platform::FileSize now;
  bool stamped = channel.Size(now);
  if (stamped && now.links == 0) {
    Let(held);
    return false;
  }
  if (!stamped || !held->sizeKnown || now.size != held->size) Rescan(channel);
  held->sizeKnown = stamped;
  held->size = now.size;
  // Found cut to nothing since the last arc: mended as a new file.
  held->needsHeader = stamped && now.size == 0;
  if (stamped) channel.BeginUnit(now.size, /*created=*/false);
  current_ = &*held;
  return true;
}

void TrackFiles::OpenAnew(std::string_view fileName,
                          textio::NameSource nameSource) {
  // A name that is no text is refused before anything is closed or opened.
  std::string_view native = names_.Of(fileName, nameSource);
  // The journal names the file in the output folder.
  const std::string_view plain = native.substr(folder_.size());
  if (byName_.size() >= capacity_) Let(std::prev(held_.end()));
  held_.emplace_front(fileName);
  HeldList::iterator held = held_.begin();
  byName_.emplace(held->name, held);
  current_ = &*held;
  textio::FileChannel& channel = held->channel;
  if (!channel.OpenExisting(native)) {
    RecordBeforeFirstChange(plain, std::nullopt);
    channel.CreateNew(native, nameSource);
    held->created = true;
    held->sizeKnown = true;
    held->size = 0;
    held->needsHeader = true;
    channel.BeginUnit(0, /*created=*/true);
    return;
  }
  platform::FileStamp now;
  bool stamped = channel.Stamp(now);
  auto known = stamped ? known_.find({now.device, now.inode}) : known_.end();
  // Met for the first time in this run (a file whose length cannot be told
  // is not journalled).
  if (stamped && known == known_.end())
    RecordBeforeFirstChange(plain, now.size);
  if (known == known_.end() || !known->second.SameContentAs(now)) {
    Rescan(channel);
    if (stamped) known_[{now.device, now.inode}] = now;
  }
  // Unscanned, the file needs no positioning: writes go to its end.
  held->sizeKnown = stamped;
  held->size = now.size;
  if (stamped) channel.BeginUnit(now.size, /*created=*/false);
  // An empty file is what a crash between a file's creation and its first
  // write leaves (or a truncation): it gets the header as a new file does.
  held->needsHeader = stamped && now.size == 0;
}

// Closes a held file (28 when refused), noting its state for the scan-once
// rule.
void TrackFiles::Let(HeldList::iterator held) {
  textio::FileChannel& channel = held->channel;
  if (channel.IsOpen()) {
    channel.Flush();
    platform::FileStamp now;
    if (channel.Stamp(now)) known_[{now.device, now.inode}] = now;
  }
  if (current_ == &*held) current_ = nullptr;
  auto named = byName_.find(held->name);
  if (named != byName_.end() && named->second == held) byName_.erase(named);
  // The entry goes even when the close is refused and ends the run.
  HeldList letGo;
  letGo.splice(letGo.begin(), held_, held);
  letGo.front().channel.Close();
}

std::size_t TrackFiles::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(held_.begin(), held_.end(),
                    [](const Held& h) { return h.channel.IsOpen(); }));
}

void TrackFiles::CloseAll() {
  while (!held_.empty()) Let(std::prev(held_.end()));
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
  counts_.vertices += (segmentBytes - ArcHeaderBytes) / VertexLineBytes;
  if (held.counted) return;
  held.counted = true;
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
  // A name held open passed the check when it was opened.
  auto held = files.byName_.find(fileName);
  if (held == files.byName_.end() || !files.Resume(held->second)) {
    if (!platform::IsPlainFileName(fileName)) {
      textio::FailRun(
          textio::FileNameError,
          textio::DiagnosticPlace{
              TrackUnit, files.Shown(fileName), true, 0, {}, nameSource});
    }
    files.OpenAnew(fileName, nameSource);
  }
  files.current_->channel.CheckWritable();
}

void WriteSegmentPiece(TrackFiles& files, std::string_view piece) {
  TrackFiles::Held& held = *files.current_;
  if (held.needsHeader) {
    held.channel.Write(TrackFileHeader);
    held.needsHeader = false;
    held.headerBytes = TrackFileHeader.size();
  }
  held.channel.WriteThrough(piece);
}

void EndSegment(TrackFiles& files, std::string_view last) {
  TrackFiles::Held& held = *files.current_;
  if (held.needsHeader) {
    held.channel.Write(TrackFileHeader);
    held.needsHeader = false;
    held.headerBytes = TrackFileHeader.size();
  }
  const std::uint64_t written = held.channel.EndUnit(last);
  held.size += written;
  files.CountArc(held, written - held.headerBytes);
  held.headerBytes = 0;
}

}  // namespace track
