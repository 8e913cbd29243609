#include "track/track_file.h"

#include <algorithm>

#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_field.h"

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

TrackFile::TrackFile(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

std::size_t TrackFile::DefaultCapacity(std::size_t otherFiles) {
  std::size_t limit = textio::platform::OpenFileLimit();
  std::size_t reserved = ReservedFiles + otherFiles;
  std::size_t room = limit > reserved ? limit - reserved : 1;
  return std::clamp<std::size_t>(room, 1, MaxOpenTrackFiles);
}

// The file held for an earlier arc, taken up for this one. False when it was
// deleted meanwhile and has been let go.
bool TrackFile::Resume(HeldList::iterator held) {
  held_.splice(held_.begin(), held_, held);
  textio::FileChannel& channel = held->channel;
  channel.ResetLineNumber();
  textio::platform::FileSize now;
  bool stamped = channel.Size(now);
  if (stamped && now.links == 0) {
    Let(held);
    return false;
  }
  if (!stamped || !held->sizeKnown || now.size != held->size) Rescan(channel);
  held->sizeKnown = stamped;
  held->size = now.size;
  if (stamped) channel.BeginUnit(now.size, /*created=*/false);
  current_ = &*held;
  return true;
}

bool TrackFile::OpenAnew(std::string_view fileName,
                         textio::NameSource nameSource) {
  // A name that is no text is refused before anything is closed or opened.
  std::string_view native = names_.Of(fileName, nameSource);
  if (byName_.size() >= capacity_) Let(std::prev(held_.end()));
  held_.emplace_front(fileName);
  HeldList::iterator held = held_.begin();
  byName_.emplace(held->name, held);
  current_ = &*held;
  textio::FileChannel& channel = held->channel;
  if (!channel.OpenExisting(native)) {
    channel.CreateNew(native, nameSource);
    held->sizeKnown = true;
    held->size = 0;
    channel.BeginUnit(0, /*created=*/true);
    return true;
  }
  textio::platform::FileStamp now;
  bool stamped = channel.Stamp(now);
  auto known = stamped ? known_.find({now.device, now.inode}) : known_.end();
  if (known == known_.end() || !known->second.SameContentAs(now)) {
    Rescan(channel);
    if (stamped) known_[{now.device, now.inode}] = now;
  }
  // Unscanned, the file needs no positioning: writes go to its end.
  held->sizeKnown = stamped;
  held->size = now.size;
  if (stamped) channel.BeginUnit(now.size, /*created=*/false);
  return false;
}

// Closes a held file (28 when refused), noting its state for the scan-once
// rule.
void TrackFile::Let(HeldList::iterator held) {
  textio::FileChannel& channel = held->channel;
  if (channel.IsOpen()) {
    channel.Flush();
    textio::platform::FileStamp now;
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

std::size_t TrackFile::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(held_.begin(), held_.end(),
                    [](const Held& h) { return h.channel.IsOpen(); }));
}

void TrackFile::CloseAll() {
  while (!held_.empty()) Let(std::prev(held_.end()));
}

bool OpenTrackFile(TrackFile& track, std::string_view fileName,
                   textio::NameSource nameSource) {
  // A name held open passed the check when it was opened.
  auto held = track.byName_.find(fileName);
  if (held != track.byName_.end() && track.Resume(held->second)) return false;
  if (!textio::platform::IsPlainFileName(fileName)) {
    textio::FailRun(
        textio::FileNameError,
        textio::DiagnosticPlace{TrackUnit, fileName, true, 0, {}, nameSource});
  }
  return track.OpenAnew(fileName, nameSource);
}

void CloseTrackFile(TrackFile& track, std::string_view last) {
  TrackFile::Held& held = *track.current_;
  std::uint64_t bytes = held.channel.EndUnit(last);
  held.size += bytes;
}

}  // namespace track
