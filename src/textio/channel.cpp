#include "textio/channel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/cp932.h"

namespace textio {

FileChannel::~FileChannel() {
  if (open_) Abandon();
}

namespace {

// An output buffer larger than this is given back once written out, so that
// many open channels hold little memory between their writes.
constexpr std::size_t KeptOutputCapacity = 4 * 1024;

// The open channels of the run's own thread, in the order they were opened;
// a worker's channels are its own (WorkerThreadScope).
std::vector<FileChannel*>& OpenChannels() {
  static std::vector<FileChannel*> channels;
  return channels;
}

std::vector<HeldOutput*>& HeldOutputs() {
  static std::vector<HeldOutput*> owners;
  return owners;
}

// The run's end, from the diagnostics: held output first (it may open a
// channel, for a file deleted meanwhile), then the channels, taken from the
// back until none is left (closing unregisters).
void CloseAllChannels(bool failing) {
  const std::vector<HeldOutput*> owners = HeldOutputs();
  for (HeldOutput* owner : owners) owner->ReleaseAtRunEnd(failing);
  std::vector<FileChannel*>& open = OpenChannels();
  while (!open.empty()) {
    if (failing) {
      open.back()->Abandon();
    } else {
      open.back()->Close();
    }
  }
}

void RegisterChannel(FileChannel* channel) {
  if (OnWorkerThread()) return;
  std::vector<FileChannel*>& open = OpenChannels();
  if (open.empty()) SetCloseAllHook(&CloseAllChannels);
  open.push_back(channel);
}

void UnregisterChannel(FileChannel* channel) {
  if (OnWorkerThread()) return;
  std::vector<FileChannel*>& open = OpenChannels();
  auto it = std::find(open.rbegin(), open.rend(), channel);
  if (it != open.rend()) open.erase(std::next(it).base());
}

// The input buffer of the last channel this thread let go, for the next
// one it reads: taken anew from the heap, its pages would cost their faults
// again.
thread_local std::unique_ptr<char[]> spareInput;

}  // namespace

void RegisterHeldOutput(HeldOutput* owner) {
  if (OnWorkerThread()) return;
  SetCloseAllHook(&CloseAllChannels);
  HeldOutputs().push_back(owner);
}

void UnregisterHeldOutput(HeldOutput* owner) {
  if (OnWorkerThread()) return;
  std::vector<HeldOutput*>& owners = HeldOutputs();
  owners.erase(std::remove(owners.begin(), owners.end(), owner), owners.end());
}

void FileChannel::Adopt(const platform::OpenResult& r, std::string_view name,
                        bool appending) {
  file_ = r.file;
  mode_ = r.mode;
  writeRefused_ = r.writeRefused;
  name_.assign(name);
  open_ = true;
  console_ = false;
  appending_ = appending;
  toUtf8_ = false;
  ResetInput();
  lineNumber_ = 0;
  out_.clear();
  RegisterChannel(this);
}

void FileChannel::FailOpen(platform::SystemError error, std::string_view name,
                           NameSource nameSource) {
  // An open that waited (a named pipe without its writer) and was ended by
  // an interrupt ends the run as the interrupt does.
  if (error == platform::SystemError::Interrupted) CheckInterrupt();
  FailRun(OpenDiagnostic(error),
          DiagnosticPlace{unit_, name, true, 0, error, nameSource});
}

void FileChannel::OpenInput(std::string_view name) {
  platform::OpenResult r = platform::OpenInputByCp932Name(name);
  if (r.error != platform::SystemError::None) FailOpen(r.error, name);
  Adopt(r, name, false);
}

bool FileChannel::OpenInputIfExists(std::string_view name) {
  platform::OpenResult r = platform::OpenExistingInputFile(name);
  if (r.error != platform::SystemError::None) return false;
  Adopt(r, name, false);
  return true;
}

bool FileChannel::OpenExisting(std::string_view name) {
  platform::OpenResult r = platform::OpenExistingFile(name);
  if (r.error != platform::SystemError::None) return false;
  Adopt(r, name, true);
  return true;
}

void FileChannel::CreateNew(std::string_view name, NameSource nameSource) {
  platform::OpenResult r = platform::CreateNewFile(name);
  if (r.error != platform::SystemError::None) {
    FailOpen(r.error, name, nameSource);
  }
  Adopt(r, name, true);
}

void FileChannel::AttachConsoleInput() {
  Adopt({platform::StandardInput(), platform::AccessMode::ReadOnly,
         platform::SystemError::None},
        ConsoleInputName, false);
  console_ = true;
}

void FileChannel::AttachConsoleOutput() {
  Adopt({platform::StandardOutput(), platform::AccessMode::WriteOnly,
         platform::SystemError::None},
        ConsoleOutputName, false);
  console_ = true;
  toUtf8_ = platform::ConsoleTakesUtf8();
}

DiagnosticPlace FileChannel::Place() const {
  return DiagnosticPlace{unit_, name_, !console_, lineNumber_};
}

DiagnosticPlace FileChannel::Place(platform::SystemError cause) const {
  DiagnosticPlace place = Place();
  place.cause = cause;
  return place;
}

platform::SystemError FileChannel::Hand(const char* bytes, std::size_t size) {
  platform::TransferResult r;
  if (toUtf8_) {
    // The console is flushed after every record: a character is never
    // split between two writes.
    std::string text =
        platform::cp932::ToUtf8Lossy(std::string_view(bytes, size), "?");
    r = platform::WriteAll(file_, text.data(), text.size());
  } else if (appending_) {
    r = platform::AppendAll(file_, bytes, size);
  } else {
    r = platform::WriteAll(file_, bytes, size);
  }
  handed_ = r.count;
  return r.error;
}

void FileChannel::Flush() {
  if (out_.empty()) return;
  platform::SystemError refused = Hand(out_.data(), out_.size());
  // What the system took stays in the file; the rest is dropped, so that
  // closing the channel does not try to write it again.
  if (out_.capacity() > KeptOutputCapacity) {
    std::string().swap(out_);
  } else {
    out_.clear();
  }
  if (refused != platform::SystemError::None) Refused(refused);
}

void FileChannel::Refused(platform::SystemError refused) {
  // A write that waited (a full pipe) and was ended by an interrupt: the
  // run ends as the interrupt does.
  if (refused == platform::SystemError::Interrupted) CheckInterrupt();
  FailRun(WriteError, Place(refused));
}

void FileChannel::WriteThrough(std::string_view bytes) {
  if (!bytes.empty() && out_.empty()) {
    CheckWritable();
    platform::SystemError refused = Hand(bytes.data(), bytes.size());
    if (refused != platform::SystemError::None) Refused(refused);
  } else {
    if (!bytes.empty()) Write(bytes);
    Flush();
  }
}

platform::SystemError FileChannel::WriteWhole(std::string_view bytes) {
  handed_ = 0;
  if (out_.empty()) {
    return bytes.empty() ? platform::SystemError::None
                         : Hand(bytes.data(), bytes.size());
  }
  out_.append(bytes);
  platform::SystemError refused = Hand(out_.data(), out_.size());
  out_.clear();
  return refused;
}

void FileChannel::CutBack(std::uint64_t length) {
  if (open_) (void)platform::TruncateFile(file_, length);
}

void FileChannel::RemoveFile() {
  if (!open_) return;
  Release();
  (void)platform::CloseFile(file_);
  (void)platform::RemoveByCp932Name(name_);
}

void FileChannel::TakeIntoDigest() {
  if (begin_ > hashedTo_) {
    digest_->Take(std::string_view(in_.get() + hashedTo_, begin_ - hashedTo_));
  }
  hashedTo_ = begin_;
}

void FileChannel::Release() {
  if (digest_ != nullptr) TakeIntoDigest();
  UnregisterChannel(this);
  open_ = false;
  KeepInputBuffer();
  std::string().swap(out_);
}

void FileChannel::Close() {
  if (!open_) return;
  Flush();
  Release();
  if (console_) return;
  if (platform::SystemError refused = platform::CloseFile(file_);
      refused != platform::SystemError::None) {
    FailRun(CloseError, Place(refused));
  }
}

void FileChannel::Abandon() {
  if (!open_) return;
  if (!out_.empty()) {
    (void)Hand(out_.data(), out_.size());
    out_.clear();
  }
  Release();
  if (!console_) (void)platform::CloseFile(file_);
}

void FileChannel::RefuseWrite() {
  FailRun(WriteToReadOnly, Place(writeRefused_));
}

void FileChannel::ResetInput() {
  begin_ = end_ = hashedTo_ = 0;
  systemEnd_ = false;
  atEnd_ = false;
}

// Reads one more block after the bytes not yet taken, moving them to the
// front and growing the buffer when a record fills it. False at the end.
bool FileChannel::Refill() {
  if (systemEnd_) return false;
  if (begin_ > 0) {
    // The bytes taken leave the buffer: the digest takes them first.
    if (digest_ != nullptr) {
      TakeIntoDigest();
      hashedTo_ = 0;
    }
    std::memmove(in_.get(), in_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (capacity_ == 0 && spareInput) {
    in_ = std::move(spareInput);
    capacity_ = FirstInputBytes;
  }
  if (capacity_ - end_ < BlockSize) {
    std::size_t grown =
        std::max({capacity_ * 2, end_ + BlockSize, FirstInputBytes});
    char* bigger = new (std::nothrow) char[grown];
    if (bigger == nullptr) FailRun(RecordTooLong, Place());
    if (end_ != 0) std::memcpy(bigger, in_.get(), end_);
    in_.reset(bigger);
    capacity_ = grown;
  }
  for (;;) {
    platform::TransferResult r =
        platform::ReadSome(file_, in_.get() + end_, capacity_ - end_);
    if (r.error == platform::SystemError::Interrupted) {
      CheckInterrupt();
      // An interrupt this thread does not act on (a worker's) ends the read
      // as refused; the thread that acts on it ends the run.
      if (platform::PendingInterrupt() != platform::Interrupt::None) {
        FailRun(ReadError, Place(r.error));
      }
      continue;
    }
    if (r.error != platform::SystemError::None) {
      FailRun(ReadError, Place(r.error));
    }
    if (r.count == 0) {
      systemEnd_ = true;
      return false;
    }
    end_ += r.count;
    return true;
  }
}

bool FileChannel::NextRecord(std::string_view& record) {
  if (atEnd_) return false;
  std::size_t scanned = 0;  // bytes after begin_ known to hold no line feed
  for (;;) {
    const char* start = in_.get() + begin_;
    std::size_t avail = end_ - begin_;
    const void* lf = avail > scanned
                         ? std::memchr(start + scanned, '\n', avail - scanned)
                         : nullptr;
    std::size_t length;
    if (lf != nullptr) {
      length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
      begin_ += length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
    } else {
      scanned = avail;
      if (Refill()) continue;
      if (end_ == begin_) {
        atEnd_ = true;
        return false;
      }
      // The last line, without a line feed: a final CR stays a byte.
      start = in_.get() + begin_;
      length = end_ - begin_;
      begin_ = end_;
    }
    if (length == 1 && start[0] == '\x1a') {
      atEnd_ = true;
      return false;
    }
    ++lineNumber_;
    record = std::string_view(start, length);
    return true;
  }
}

void FileChannel::Rewind() {
  if (platform::SystemError refused = platform::SeekToStart(file_);
      refused != platform::SystemError::None) {
    FailRun(RewindError, Place(refused));
  }
  ResetInput();
  lineNumber_ = 0;
}

void FileChannel::PositionAtEnd() {
  if (platform::SystemError refused = platform::SeekToEnd(file_);
      refused != platform::SystemError::None) {
    FailRun(BackspaceError, Place(refused));
  }
  ResetInput();
  KeepInputBuffer();
}

void FileChannel::KeepInputBuffer() {
  if (capacity_ == FirstInputBytes && !spareInput) {
    spareInput = std::move(in_);
  }
  in_.reset();
  capacity_ = 0;
}

void FileChannel::StartWriteback(std::uint64_t offset,
                                 std::uint64_t length) const {
  platform::StartWriteback(file_, offset, length);
}

bool FileChannel::Stamp(platform::FileStamp& stamp,
                        platform::SystemError* why) const {
  return platform::StampOf(file_, stamp, why);
}

bool FileChannel::Size(platform::FileSize& size) const {
  return platform::SizeOf(file_, size);
}

}  // namespace textio
