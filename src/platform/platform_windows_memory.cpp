#include <windows.h>

#include <utility>

#include "platform/memory_block.h"

namespace platform {

// Large pages need a privilege that ordinary accounts lack: the block is
// committed in ordinary pages.
MemoryBlock::MemoryBlock(std::size_t bytes) {
  if (bytes == 0) return;
  void* p =
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) return;
  mapped_ = p;
  mappedBytes_ = bytes;
  data_ = static_cast<char*>(p);
  size_ = bytes;
}

MemoryBlock::~MemoryBlock() { Free(); }

void PreferLargePages(char*, std::size_t) {}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  }
  return *this;
}

void MemoryBlock::Free() {
  if (mapped_ != nullptr) (void)VirtualFree(mapped_, 0, MEM_RELEASE);
  mapped_ = nullptr;
  mappedBytes_ = 0;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
