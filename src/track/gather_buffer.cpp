#include "track/gather_buffer.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace track {

GatherSlots::GatherSlots(std::size_t slotBytes, std::size_t blockBytes)
    : block_(blockBytes / slotBytes * slotBytes), slotBytes_(slotBytes) {}

char* GatherSlots::Take() {
  if (!free_.empty()) {
    char* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  // Slots are handed out in the block's order, so that its pages are taken
  // one after the other.
  if ((used_ + 1) * slotBytes_ > block_.size()) return nullptr;
  return block_.data() + used_++ * slotBytes_;
}

void GatherSlots::Give(char* slot) { free_.push_back(slot); }

GatherBuffer::GatherBuffer(GatherBuffer&& other) noexcept
    : slots_(other.slots_),
      slot_(std::exchange(other.slot_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      heap_(std::move(other.heap_)) {
  other.heap_.clear();
}

GatherBuffer& GatherBuffer::operator=(GatherBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    slots_ = other.slots_;
    slot_ = std::exchange(other.slot_, nullptr);
    size_ = std::exchange(other.size_, 0);
    heap_ = std::move(other.heap_);
    other.heap_.clear();
  }
  return *this;
}

std::size_t GatherBuffer::storage() const {
  if (slot_ != nullptr) return slots_->slotBytes();
  return size_ == 0 ? 0 : heap_.capacity();
}

std::string_view GatherBuffer::bytes() const {
  if (slot_ != nullptr) return {slot_ + HeaderRoom, size_};
  return heap_;
}

void GatherBuffer::Append(std::string_view segment) {
  const std::size_t room = slots_->slotBytes() - HeaderRoom;
  if (size_ == 0 && slot_ == nullptr && segment.size() <= room) {
    slot_ = slots_->Take();
  }
  if (slot_ != nullptr) {
    if (size_ + segment.size() <= room) {
      std::memcpy(slot_ + HeaderRoom + size_, segment.data(), segment.size());
      size_ += segment.size();
      return;
    }
    // Past the slot: the bytes move to the heap.
    heap_.reserve(size_ + segment.size());
    heap_.assign(slot_ + HeaderRoom, size_);
    slots_->Give(std::exchange(slot_, nullptr));
  }
  heap_.append(segment);
  size_ = heap_.size();
}

std::string_view GatherBuffer::WithHeader(std::string_view header) {
  if (slot_ != nullptr && header.size() <= HeaderRoom) {
    char* start = slot_ + HeaderRoom - header.size();
    std::memcpy(start, header.data(), header.size());
    return {start, header.size() + size_};
  }
  if (slot_ != nullptr) {
    heap_.assign(slot_ + HeaderRoom, size_);
    slots_->Give(std::exchange(slot_, nullptr));
  }
  heap_.insert(0, header);
  return heap_;
}

void GatherBuffer::Release() {
  if (slot_ != nullptr) slots_->Give(std::exchange(slot_, nullptr));
  std::string().swap(heap_);
  size_ = 0;
}

}  // namespace track
