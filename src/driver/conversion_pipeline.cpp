#include "driver/conversion_pipeline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "textio/record_layout.h"
#include "trackformat/track_format.h"

namespace driver {
namespace {

// How often a waiting owner looks for an interrupt.
constexpr std::chrono::milliseconds InterruptPoll{2};

// The variable's value as a whole number from 1 to `most`, else 0.
int SettingOf(std::string_view name, int most) {
  std::string value;
  if (!platform::EnvironmentValue(name, value)) return 0;
  int n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (ec != std::errc() || ptr != end || n < 1 || n > most) return 0;
  return n;
}

}  // namespace

int ConfiguredThreads() {
  if (int n = SettingOf("ROAD2TRK_THREADS", MaxThreads); n > 0) return n;
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, MaxThreads);
}

// A sub-folder passes its room by an arc header and a vertex line at most.
static_assert(trackformat::SegmentHeaderBytes + trackformat::VertexLineBytes <=
              SegmentSlack);

int ConfiguredWindow(int threads) {
  if (int n = SettingOf("ROAD2TRK_WINDOW", MaxWindow); n > 0) return n;
  return std::min(2 * threads, MaxWindow);
}

// A job's room: its grant, grown by borrowing.
class ConversionPipeline::JobRoom final : public SegmentRoom {
 public:
  JobRoom(ConversionPipeline& pipeline, Job& job, std::size_t bytes)
      : pipeline_(pipeline), job_(job), bytes_(bytes) {}
  std::size_t Bytes() const override { return bytes_; }
  bool Grow() override {
    const std::size_t grown = bytes_ + pipeline_.share_ / 2;
    if (!pipeline_.Borrow(job_, grown)) return false;
    bytes_ = grown;
    return true;
  }

 private:
  ConversionPipeline& pipeline_;
  Job& job_;
  std::size_t bytes_;
};

ConversionPipeline::ConversionPipeline(int threads, int window,
                                       std::size_t budget)
    : window_(std::max(window, 1)),
      budget_(budget),
      share_(std::max(budget / static_cast<std::size_t>(window_),
                      MinSegmentBytes)) {
  const int workers = std::min(threads, window_);
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ConversionPipeline::~ConversionPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  workToDo_.notify_all();
  roomFreed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::shared_ptr<ConversionPipeline::Job> ConversionPipeline::Submit(
    SubFolderWork work) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job->number = submitted_++;
    pending_.push_back(job);
  }
  workToDo_.notify_one();
  return job;
}

const PreparedSubFolder& ConversionPipeline::Await(Job& job) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (jobDone_.wait_for(lock, InterruptPoll, [&] { return job.done; })) {
        return job.prepared;
      }
    }
    textio::CheckInterrupt();
  }
}

void ConversionPipeline::Recycle(Job& job) {
  std::string& buffer = job.prepared.segments;
  buffer.clear();
  // One grown by borrowing goes back to the heap: kept, it would hold its
  // borrowed pages for the rest of the run.
  const bool kept = buffer.capacity() <= share_ + (share_ >> 4);
  if (!kept) std::string().swap(buffer);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++recycled_;
    if (!job.done) return;
    --taken_;
    if (kept) {
      spareBuffers_.push_back({std::move(buffer), job.held});
    } else {
      held_ -= job.held;
    }
    job.held = 0;
  }
  roomFreed_.notify_all();
}

std::uint64_t ConversionPipeline::GivenUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  return givenUp_;
}

std::uint64_t ConversionPipeline::Waits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waits_;
}

std::size_t ConversionPipeline::PeakHeldBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peakHeld_;
}

bool ConversionPipeline::IsNext(const Job& job) const {
  return job.number == recycled_;
}

void ConversionPipeline::Hold(std::size_t bytes) {
  held_ += bytes;
  peakHeld_ = std::max(peakHeld_, held_);
}

std::size_t ConversionPipeline::RoomFor(std::size_t touched) const {
  // What the buffer was written to is counted already, and may be written
  // again.
  const std::size_t free = budget_ - held_ + touched;
  if (free <= SegmentSlack) return 0;
  return std::max(std::min(share_, free - SegmentSlack),
                  touched > SegmentSlack ? touched - SegmentSlack : 0);
}

bool ConversionPipeline::Borrow(Job& job, std::size_t room) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t held = HeldFor(job.touched, room);
  const std::size_t more = held - job.held;
  // The shares of the jobs submitted and not yet taken stay free for them.
  // Half a share at a time: a sub-folder a little larger than its share
  // then leaves room for the others of its size.
  auto fits = [&] {
    return held_ + more + pending_.size() * share_ <= budget_;
  };
  if (!fits()) {
    // Another sub-folder waits until the run takes what the earlier ones
    // hold; the one the run awaits next never waits: it takes what the
    // budget has left, or is given up.
    if (!IsNext(job)) {
      ++waits_;
      roomFreed_.wait(lock,
                      [&] { return stop_.load() || IsNext(job) || fits(); });
      if (stop_.load()) return false;
    }
    if (!fits() && held_ + more > budget_) return false;
  }
  Hold(more);
  job.held = held;
  return true;
}

void ConversionPipeline::Work() {
  textio::WorkerThreadScope worker;
  textio::ThreadLayoutBuffer layout;
  for (;;) {
    std::shared_ptr<Job> job;
    std::string buffer;
    std::size_t room = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workToDo_.wait(lock, [&] { return stop_.load() || !pending_.empty(); });
      if (stop_.load()) return;
      job = std::move(pending_.front());
      pending_.pop_front();
      if (!spareBuffers_.empty()) {
        buffer = std::move(spareBuffers_.back().bytes);
        job->touched = spareBuffers_.back().touched;
        spareBuffers_.pop_back();
      }
      ++taken_;
      // The spare's bytes were counted: they are the job's now.
      job->held = job->touched;
      // With less than a share left, a sub-folder waits as a borrower does.
      if (RoomFor(job->touched) < share_ && !IsNext(*job)) {
        ++waits_;
        roomFreed_.wait(lock, [&] {
          return stop_.load() || IsNext(*job) ||
                 RoomFor(job->touched) >= share_;
        });
        if (stop_.load()) return;
      }
      room = RoomFor(job->touched);
      if (room > 0) {
        Hold(HeldFor(job->touched, room) - job->touched);
        job->held = HeldFor(job->touched, room);
      }
    }
    PreparedSubFolder prepared;
    if (room > 0) {
      JobRoom jobRoom(*this, *job, room);
      prepared = PrepareSubFolder(job->work, jobRoom, stop_, std::move(buffer));
    } else {
      // No room at all: done in the order, the buffer kept for later.
      prepared.segments = std::move(buffer);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Done, it holds what its buffer was written to: the rest may be
      // borrowed. One given up may have been written to its room's end.
      if (prepared.ready) {
        const std::size_t held =
            std::max(job->touched, prepared.segments.size());
        held_ -= job->held - held;
        job->held = held;
      } else {
        ++givenUp_;
      }
      job->prepared = std::move(prepared);
      job->done = true;
    }
    jobDone_.notify_all();
    roomFreed_.notify_all();
  }
}

}  // namespace driver
