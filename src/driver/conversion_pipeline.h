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
// Laid-out segments held for sub-folders converted ahead, all together:
// each sub-folder in flight may hold SegmentBudget / window bytes, at least
// MinSegmentBytes; a larger sub-folder is done in the order instead.
inline constexpr std::size_t SegmentBudget = std::size_t{32} << 20;
inline constexpr std::size_t MinSegmentBytes = std::size_t{1} << 20;

// Sub-folders in flight at most (submitted and not yet awaited):
// ROAD2TRK_WINDOW when it is a whole number from 1 to MaxWindow, else twice
// the threads, at most MaxWindow. Together with the budget this bounds the
// memory of a run whatever the number of threads.
inline constexpr int MaxWindow =
    static_cast<int>(SegmentBudget / MinSegmentBytes);
int ConfiguredWindow(int threads);

class ConversionPipeline {
 public:
  // A sub-folder submitted and its outcome.
  struct Job;

  // Starts `threads` workers, no more than the window can keep busy.
  ConversionPipeline(int threads, int window);
  // Stops the workers (a conversion in progress is given up at its next
  // arc) and waits for them.
  ~ConversionPipeline();
  ConversionPipeline(const ConversionPipeline&) = delete;
  ConversionPipeline& operator=(const ConversionPipeline&) = delete;

  int window() const { return window_; }

  std::shared_ptr<Job> Submit(SubFolderWork work);
  // The job's outcome once a worker has it; acts on interrupts meanwhile.
  const PreparedSubFolder& Await(Job& job);
  // Takes back an awaited job's segment buffer for a later job: buffers are
  // reused, never given back to the heap while the run lasts, so that the
  // memory of a run is the budget's and not its threads'.
  void Recycle(Job& job);

 private:
  void Work();

  int window_;
  std::size_t maxSegmentBytes_;
  std::mutex mutex_;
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
  PreparedSubFolder prepared;
};

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_CONVERSION_PIPELINE_H_
