#include "track/gather_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace track {
namespace {

constexpr std::size_t Room = 100;  // bytes a slot holds after its header room
constexpr std::size_t Slot = Room + GatherBuffer::HeaderRoom;

TEST(GatherBufferTest, SegmentsGoIntoASlotAndTheHeaderBeforeThem) {
  GatherSlots slots(Slot, 4 * Slot);
  GatherBuffer buffer(slots);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.storage(), 0u);
  buffer.Append("T first\r\n");
  buffer.Append("1 2\r\n");
  EXPECT_EQ(buffer.bytes(), "T first\r\n1 2\r\n");
  EXPECT_EQ(buffer.storage(), Slot);
  EXPECT_EQ(buffer.WithHeader("H\r\n"), "H\r\nT first\r\n1 2\r\n");
  buffer.Release();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.storage(), 0u);
}

TEST(GatherBufferTest, BytesPastASlotMoveToTheHeapInOrder) {
  GatherSlots slots(Slot, 4 * Slot);
  GatherBuffer buffer(slots);
  const std::string first(Room - 10, 'a');
  const std::string second(30, 'b');
  buffer.Append(first);
  buffer.Append(second);
  EXPECT_EQ(buffer.bytes(), first + second);
  EXPECT_GE(buffer.storage(), first.size() + second.size());
  // A header longer than the room a slot keeps, and a buffer on the heap.
  const std::string header(GatherBuffer::HeaderRoom + 1, 'h');
  EXPECT_EQ(buffer.WithHeader(header), header + first + second);

  GatherBuffer large(slots);
  const std::string alone(Room + 1, 'c');
  large.Append(alone);
  EXPECT_EQ(large.bytes(), alone);
  EXPECT_EQ(large.WithHeader("H"), "H" + alone);
}

TEST(GatherBufferTest, SlotsAreReusedAndTheHeapServesWhenAllAreTaken) {
  GatherSlots slots(Slot, 2 * Slot);
  GatherBuffer a(slots), b(slots), c(slots);
  a.Append("a");
  b.Append("b");
  c.Append("c");  // no slot left
  EXPECT_EQ(c.bytes(), "c");
  EXPECT_NE(c.storage(), Slot);
  const char* slotOfA = a.bytes().data();
  a.Release();
  GatherBuffer d(slots);
  d.Append("d");
  EXPECT_EQ(d.bytes().data(), slotOfA);
  EXPECT_EQ(b.bytes(), "b");
  // A buffer moved keeps its slot; the one moved from holds nothing.
  GatherBuffer moved = std::move(b);
  EXPECT_EQ(moved.bytes(), "b");
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.storage(), 0u);
}

}  // namespace
}  // namespace track
