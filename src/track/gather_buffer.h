// The storage of the track files' gathered segments: one block of slots of
// the same size, taken from the system once (platform::MemoryBlock, in
// large pages where it allows) and handed from buffer to buffer as they are
// filled and written out, so that the run pays the block's pages once; a
// buffer that needs more than a slot, or finds none free, holds its bytes on
// the heap.
#ifndef ROAD2TRK_TRACK_GATHER_BUFFER_H_
#define ROAD2TRK_TRACK_GATHER_BUFFER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_block.h"

namespace track {

class GatherSlots {
 public:
  // As many slots of `slotBytes` as fit in `blockBytes`.
  GatherSlots(std::size_t slotBytes, std::size_t blockBytes);
  GatherSlots(const GatherSlots&) = delete;
  GatherSlots& operator=(const GatherSlots&) = delete;

  std::size_t slotBytes() const { return slotBytes_; }
  // Every slot is taken: Take gives null.
  bool Exhausted() const {
    return free_.empty() && (used_ + 1) * slotBytes_ > block_.size();
  }
  // The bytes of the slots handed out and given back since: written to,
  // and held until the block goes.
  std::size_t IdleBytes() const { return free_.size() * slotBytes_; }
  // A free slot, or null when every one is taken.
  char* Take();
  void Give(char* slot);

 private:
  platform::MemoryBlock block_;
  std::size_t slotBytes_;
  std::size_t used_ = 0;  // slots handed out at least once
  std::vector<char*> free_;
};

// Whole segments waiting for one write to their file. Empty, it holds no
// storage.
class GatherBuffer {
 public:
  explicit GatherBuffer(GatherSlots& slots) : slots_(&slots) {}
  ~GatherBuffer() { Release(); }
  GatherBuffer(GatherBuffer&& other) noexcept;
  GatherBuffer& operator=(GatherBuffer&& other) noexcept;
  GatherBuffer(const GatherBuffer&) = delete;
  GatherBuffer& operator=(const GatherBuffer&) = delete;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The storage held, as counted in the gathering budget.
  std::size_t storage() const;
  std::string_view bytes() const;
  void Append(std::string_view segment);
  // The bytes after `header`, in one piece: in a slot, the header goes into
  // the room kept before the bytes.
  std::string_view WithHeader(std::string_view header);
  // Gives the storage back.
  void Release();

  // Room kept before the bytes of a slot for a file's header.
  static constexpr std::size_t HeaderRoom = 64;

 private:
  GatherSlots* slots_;
  char* slot_ = nullptr;
  std::size_t size_ = 0;
  std::string heap_;  // the bytes when not in a slot
};

}  // namespace track

#endif  // ROAD2TRK_TRACK_GATHER_BUFFER_H_
