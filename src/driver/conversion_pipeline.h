// Sub-folders converted on worker threads ahead of the run, handed back in
// the order they were submitted.
//
// The thread that owns the pipeline submits sub-folders in the run's order
// and awaits each in the same order; the workers take them first come,
// first served (PrepareSubFolder). Workers create no file, write nothing and
// report nothing, so the owner alone decides everything the run's order
// decides. While it waits the owner acts on interrupts every few
// milliseconds, so that an interrupt never waits for a conversion.
#ifndef ROAD2TRK_DRIVER_CONVERSION_PIPELINE_H_
#define ROAD2TRK_DRIVER_CONVERSION_PIPELINE_H_

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/sub_folder.h"

namespace driver {

// Threads of a run: ROAD2TRK_THREADS when it is a whole number from 1 to
// MaxThreads, else the number of cores (1 when not known). 1 is the run
// without worker threads.
inline constexpr int MaxThreads = 64;
int ConfiguredThreads();
// The segment buffers of the sub-folders converted ahead, all together: the
// bytes written into them (a buffer reused keeps the pages an earlier
// sub-folder wrote) and the room of those being converted, SegmentSlack
// past the room included. Each sub-folder in flight is given its share,
// SegmentBudget / window bytes (at least MinSegmentBytes), when a worker
// takes it; one that lays out more borrows, half a share at a time, what
// the others leave unused (a finished one holds only what its buffer was
// written to). The shares of sub-folders submitted and not yet taken are
// kept for them, and no more: the window's empty slots keep nothing, so
// that a list shorter than the window leaves its large sub-folders the
// whole budget. When nothing is left a sub-folder waits (taken, or for
// more room) until the run has taken earlier ones and their bytes are
// free, but the one the run awaits next: it gets what the budget has left
// (the shares kept for others included), and only when that is not enough
// is it given up and done in the order instead. The budget is never passed
// (PeakHeldBytes).
inline constexpr std::size_t SegmentBudget = std::size_t{64} << 20;
inline constexpr std::size_t MinSegmentBytes = std::size_t{1} << 20;

// Sub-folders in flight at most (submitted and not yet awaited):
// ROAD2TRK_WINDOW when it is a whole number from 1 to MaxWindow, else twice
// the threads, at most MaxWindow. Together with the budget this bounds the
// memory of a run whatever the number of threads.
inline constexpr int MaxWindow = 32;
static_assert(SegmentBudget / MaxWindow >= MinSegmentBytes);
int ConfiguredWindow(int threads);

class ConversionPipeline {
 public:
  // A sub-folder submitted and its outcome.
  struct Job;

  // Starts `threads` workers, no more than the window can keep busy, which
  // lay out `budget` bytes at most, all together.
  ConversionPipeline(int threads, int window,
                     std::size_t budget = SegmentBudget);
  // Stops the workers (a conversion in progress is given up at its next
  // arc) and waits for them.
  ~ConversionPipeline();
  ConversionPipeline(const ConversionPipeline&) = delete;
  ConversionPipeline& operator=(const ConversionPipeline&) = delete;

  int window() const { return window_; }

  std::shared_ptr<Job> Submit(SubFolderWork work);
  // The job's outcome once a worker has it; acts on interrupts meanwhile.
  const PreparedSubFolder& Await(Job& job);
  // Takes back an awaited job's segment buffer for a later job, and its
  // share: buffers are reused, never given back to the heap while the run
  // lasts (but for one grown past a share by borrowing), so that the memory
  // of a run is the budget's and not its threads'.
  void Recycle(Job& job);
  // Jobs a worker gave up (not ready), which the run then does in its
  // order, converting them again.
  std::uint64_t GivenUp();
  // The most the segment buffers held at once, as the budget counts them:
  // never more than the budget.
  std::size_t PeakHeldBytes();
  // Times a worker waited for room in the budget.
  std::uint64_t Waits();

 private:
  class JobRoom;
  void Work();
  // Under the mutex: the room a job taken now gets, its buffer written to
  // `touched` bytes before; 0 when the budget has none.
  std::size_t RoomFor(std::size_t touched) const;
  // Takes the bytes of the job's room grown to `room`; false when the
  // budget has none for it.
  bool Borrow(Job& job, std::size_t room);
  // Under the mutex: the bytes a job counts with `room` in a buffer written
  // to `touched`.
  static std::size_t HeldFor(std::size_t touched, std::size_t room) {
    return std::max(touched, room + SegmentSlack);
  }
  void Hold(std::size_t bytes);
  // Under the mutex: the job is the one the run awaits next.
  bool IsNext(const Job& job) const;

  int window_;
  std::size_t budget_;
  std::size_t share_;
  std::mutex mutex_;
  // Under the mutex: the bytes counted for the jobs taken by a worker and
  // not yet recycled and for the spare buffers, the most they were, and how
  // many jobs those are.
  std::size_t held_ = 0;
  std::size_t peakHeld_ = 0;
  int taken_ = 0;
  // Under the mutex: jobs submitted and recycled so far; the run recycles
  // them in the order it submitted them.
  std::uint64_t submitted_ = 0;
  std::uint64_t recycled_ = 0;
  std::uint64_t givenUp_ = 0;
  std::uint64_t waits_ = 0;
  std::condition_variable workToDo_;
  std::condition_variable jobDone_;
  std::condition_variable roomFreed_;
  std::deque<std::shared_ptr<Job>> pending_;
  // Buffers of recycled jobs, and how far each was written to.
  struct Spare {
    std::string bytes;
    std::size_t touched;
  };
  std::vector<Spare> spareBuffers_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

struct ConversionPipeline::Job {
  SubFolderWork work;
  std::uint64_t number = 0;  // in the order of submission
  bool done = false;         // under the pipeline's mutex
  // Under the pipeline's mutex, once a worker took it: how far its buffer
  // had been written to before, and the bytes counted for it (HeldFor its
  // share and what it borrowed; once done, what its buffer was written to).
  std::size_t touched = 0;
  std::size_t held = 0;
  PreparedSubFolder prepared;
};

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_CONVERSION_PIPELINE_H_
