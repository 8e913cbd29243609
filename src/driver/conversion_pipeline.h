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
// Laid-out segments held for sub-folders converted ahead, all together.
// Each sub-folder in flight is given its share, SegmentBudget / window bytes
// (at least MinSegmentBytes), when a worker takes it; one that lays out more
// borrows, half a share at a time, what the others leave unused (a finished
// one holds only what it laid out). The shares of sub-folders not yet taken
// are kept for them: while the list goes on, one for every slot of the
// window not taken; once it has ended, one for each sub-folder submitted and
// not yet taken. Only when nothing is left is a sub-folder given up and done
// in the order instead.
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

  // A sub-folder list begins: the window's free slots are kept for the jobs
  // it may submit.
  void BeginList();
  // The list has ended: only the jobs submitted and not yet taken are kept
  // room for (those submitted after the call included: the lines read
  // before the end was found).
  void EndList();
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

 private:
  class JobRoom;
  void Work();
  bool Borrow(Job& job);

  int window_;
  std::size_t budget_;
  std::size_t share_;
  std::mutex mutex_;
  // Under the mutex: bytes granted to the jobs taken by a worker and not
  // yet recycled, and how many those are.
  std::size_t granted_ = 0;
  int taken_ = 0;
  bool listEnded_ = false;
  std::uint64_t givenUp_ = 0;
  std::condition_variable workToDo_;
  std::condition_variable jobDone_;
  std::deque<std::shared_ptr<Job>> pending_;
  std::vector<std::string> spareBuffers_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

struct ConversionPipeline::Job {
  SubFolderWork work;
  bool done = false;  // under the pipeline's mutex
  // Under the pipeline's mutex: the bytes it may lay out (its share and
  // what it borrowed), once a worker took it; once done, what it holds.
  std::size_t granted = 0;
  PreparedSubFolder prepared;
};

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_CONVERSION_PIPELINE_H_
