// Memory taken from the system in one block, for large buffers that are
// filled and written out over and over during a run: backed by large pages
// where the system allows it, so that filling the block for the first time
// costs a few page faults instead of one per 4 KiB.
#ifndef ROAD2TRK_PLATFORM_MEMORY_BLOCK_H_
#define ROAD2TRK_PLATFORM_MEMORY_BLOCK_H_

#include <cstddef>

namespace platform {

class MemoryBlock {
 public:
  MemoryBlock() = default;
  // `bytes` of zeroed memory, or none (data() null) when the system refuses
  // them.
  explicit MemoryBlock(std::size_t bytes);
  ~MemoryBlock();
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  // What the system handed out, when it differs from data_ and size_.
  void* mapped_ = nullptr;
  std::size_t mappedBytes_ = 0;
};

// Asks the system to back the whole large pages inside [data, data + bytes)
// (memory the caller owns, e.g. a large heap buffer about to be filled)
// with large pages; only a hint.
void PreferLargePages(char* data, std::size_t bytes);

// Makes the heap take each block of `bytes` or more from the system on its
// own and give it back as soon as it is freed, rather than keep it for the
// thread that freed it (glibc raises that size as large blocks are freed):
// the memory of a run whose threads free large buffers then follows what
// they hold. Call before other threads start. Windows: nothing to do, its
// heap does so for large blocks already.
void HandLargeBlocksBack(std::size_t bytes);

}  // namespace platform

#endif  // ROAD2TRK_PLATFORM_MEMORY_BLOCK_H_
