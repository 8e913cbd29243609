// A numbered channel: one open file (or the console) with its buffers.
//
// Input is read in large blocks and split into records at line feeds; output
// is collected and handed to the system in large blocks, at the latest when
// the channel is closed. The channels keep the registry of those open on the
// run's own thread, so that the run's end, by a severe diagnostic, an
// interrupt or normally, closes every one (diagnostics.h's close-all hook).
//
// Records: the bytes up to the next line feed, which is not included; a
// carriage return directly before the line feed is dropped too. A last line
// without a line feed is still a record. A record holding only the byte 26
// (Ctrl-Z) ends the file, also when more lines follow it.
#ifndef ROAD2TRK_TEXTIO_CHANNEL_H_
#define ROAD2TRK_TEXTIO_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "textio/input_digest.h"

namespace textio {

// Output held above the channels for the run's end: the owner of bytes not
// yet handed to any channel (a track file's gathered segments) registers
// here, and the run's end, however it comes, has it hand them out before the
// channels close. `failing`: the run ends on a severe diagnostic or an
// interrupt, which stands; nothing more is reported.
class HeldOutput {
 public:
  virtual void ReleaseAtRunEnd(bool failing) = 0;

 protected:
  ~HeldOutput() = default;
};
// On the run's own thread only; an owner unregisters before it goes.
void RegisterHeldOutput(HeldOutput* owner);
void UnregisterHeldOutput(HeldOutput* owner);

class FileChannel {
 public:
  // `unit`: the channel's number, by which diagnostics name it (20 the road
  // file, 30 a track file, -1 the console output).
  explicit FileChannel(int unit) : unit_(unit) {}
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;
  // Closes a channel left open by an ending run; never reports.
  ~FileChannel();

  // Opens an existing input file for reading only; never creates one. A
  // refusal ends the run with the diagnostic of its reason (29 when the
  // file does not exist).
  void OpenInput(std::string_view name);
  // Opens an existing file for reading; false, with nothing created and
  // nothing reported, when it cannot be opened.
  [[nodiscard]] bool OpenInputIfExists(std::string_view name);
  // Opens an existing file for reading and writing, else reading only, else
  // writing only. False, with nothing reported, when it cannot be opened.
  [[nodiscard]] bool OpenExisting(std::string_view name);
  // Creates a new file; a refusal (the name exists, say) ends the run, its
  // diagnostic naming `nameSource`, where the name was read, if known.
  void CreateNew(std::string_view name, NameSource nameSource = {});
  // The process's standard input (unit -4) or output (unit -1). Closing such
  // a channel only flushes it. Console output is code page 932 text, shown
  // in UTF-8 when the console takes UTF-8 (platform::ConsoleTakesUtf8), each
  // byte that starts no character as '?'; else written as it is.
  void AttachConsoleInput();
  void AttachConsoleOutput();

  // Writes out what is buffered and closes. A refused write ends the run with
  // 38, a refused close with 28.
  void Close();
  // Closes without reporting anything (a run that is ending already).
  void Abandon();

  bool IsOpen() const { return open_; }
  int unit() const { return unit_; }
  std::string_view name() const { return name_; }
  // Where a diagnostic about this channel happened; the line number is that
  // of the record most recently read.
  DiagnosticPlace Place() const;
  // The same, for an operation the system refused with `cause`.
  DiagnosticPlace Place(platform::SystemError cause) const;

  // Input. Takes the next record; false at the end of the file. The view
  // stays valid until the next call. A refused read ends the run with 39.
  [[nodiscard]] bool NextRecord(std::string_view& record);
  // Records taken so far (the line number of the last one).
  std::int64_t LineNumber() const { return lineNumber_; }
  // Positions the file at its beginning (20 when refused); input state reset.
  void Rewind();
  // Leaves the end-of-file state: the next write goes after the file's last
  // byte (23 when refused). The input buffer is given back.
  void PositionAtEnd();
  // Starts the line count over, as a fresh open would.
  void ResetLineNumber() { lineNumber_ = 0; }
  // Feeds `digest` the bytes of the records taken from here on, in this open
  // and the channel's later ones (a data set's two road files in turn),
  // until called with nothing. The digest must outlive the channel's opens.
  void DigestInto(InputDigest* digest) {
    digest_ = digest;
    hashedTo_ = begin_;
  }
  // Marks the digest after the records taken so far (InputDigest::MarkAfter).
  void MarkDigest(std::int64_t label) {
    if (digest_ == nullptr) return;
    digest_->MarkAfter(
        std::string_view(in_.get() + hashedTo_, begin_ - hashedTo_), label);
    hashedTo_ = begin_;
  }

  // Output. Appends bytes; a channel that could only be opened for reading
  // ends the run with 47.
  void Write(std::string_view bytes) {
    if (mode_ == platform::AccessMode::ReadOnly) RefuseWrite();
    out_.append(bytes);
    if (out_.size() >= FlushThreshold) Flush();
  }
  // Hands what is buffered to the system; a refusal ends the run with 38.
  void Flush();
  // Hands what is buffered and then `bytes` to the system now, in one write
  // (`bytes` not copied when nothing is buffered); as Write and Flush
  // otherwise.
  void WriteThrough(std::string_view bytes);
  // Ends the run with 47 when the channel could only be opened for reading:
  // a write to it is refused before anything is laid out for it.
  void CheckWritable() {
    if (mode_ == platform::AccessMode::ReadOnly) RefuseWrite();
  }
  bool Writable() const { return mode_ != platform::AccessMode::ReadOnly; }
  // Why the file could not be opened for writing (not Writable()).
  platform::SystemError WriteRefusedCause() const { return writeRefused_; }
  // Hands what is buffered and then `bytes` (whole records) to the system in
  // one write and reports nothing: None, or why the system refused them
  // (HandedLast tells how many it took). The caller decides what a refusal
  // undoes (CutBack, RemoveFile).
  [[nodiscard]] platform::SystemError WriteWhole(std::string_view bytes);
  std::size_t HandedLast() const { return handed_; }
  // Cuts the file back to its first `length` bytes, reporting nothing.
  void CutBack(std::uint64_t length);
  // Closes the channel and removes its file, reporting nothing.
  void RemoveFile();

  // Has the system begin putting the `length` bytes written at `offset` on
  // the disk, without waiting (platform::StartWriteback).
  void StartWriteback(std::uint64_t offset, std::uint64_t length) const;

  // Size and modification time of the open file, for telling whether it has
  // changed between two opens; false (with `why`) when the system refuses.
  [[nodiscard]] bool Stamp(platform::FileStamp& stamp,
                           platform::SystemError* why = nullptr) const;
  // Its size and names alone (platform::SizeOf).
  [[nodiscard]] bool Size(platform::FileSize& size) const;

 private:
  static constexpr std::size_t BlockSize = 64 * 1024;
  // The first size of an input buffer: a block, with room for the part of a
  // record left over from the block before, so that it rarely grows.
  static constexpr std::size_t FirstInputBytes = 2 * BlockSize;
  static constexpr std::size_t FlushThreshold = 64 * 1024;

  void Adopt(const platform::OpenResult& r, std::string_view name,
             bool appending);
  // Hands `size` bytes to the system (in UTF-8 for a console that takes it);
  // None, or why the system refused them.
  platform::SystemError Hand(const char* bytes, std::size_t size);
  // Ends the run for a write the system refused: 38.
  [[noreturn]] void Refused(platform::SystemError refused);
  void Release();
  [[noreturn]] void RefuseWrite();
  [[noreturn]] void FailOpen(platform::SystemError error, std::string_view name,
                             NameSource nameSource = {});
  bool Refill();
  void ResetInput();

  int unit_;
  bool open_ = false;
  bool console_ = false;
  bool toUtf8_ = false;  // console output shown in UTF-8
  platform::FileHandle file_;
  platform::AccessMode mode_ = platform::AccessMode::ReadWrite;
  // Why a file opened for reading only could not be opened for writing.
  platform::SystemError writeRefused_;
  std::string name_;

  // Lets the input buffer go, kept for this thread's next channel when it
  // never grew.
  void KeepInputBuffer();
  // Input buffer: bytes [begin_, end_) are read and not yet taken.
  std::unique_ptr<char[]> in_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool systemEnd_ = false;  // the system reported the end of the file
  bool atEnd_ = false;      // the end was met (or the Ctrl-Z record)
  std::int64_t lineNumber_ = 0;
  // The digest fed, and the bytes of the input buffer before hashedTo_ that
  // it has (those taken are before begin_).
  InputDigest* digest_ = nullptr;
  std::size_t hashedTo_ = 0;
  // Hands the digest the bytes taken that it does not have yet.
  void TakeIntoDigest();

  std::string out_;
  bool appending_ = false;  // writes go to the file's end (AppendAll)
  std::size_t handed_ = 0;  // bytes the system took in the last write
};

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_CHANNEL_H_
