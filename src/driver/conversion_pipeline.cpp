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
    if (!pipeline_.Borrow(job_)) return false;
    bytes_ += pipeline_.share_ / 2;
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
  for (std::thread& t : workers_) t.join();
}

void ConversionPipeline::BeginList() {
  std::lock_guard<std::mutex> lock(mutex_);
  listEnded_ = false;
}

void ConversionPipeline::EndList() {
  std::lock_guard<std::mutex> lock(mutex_);
  listEnded_ = true;
}

std::shared_ptr<ConversionPipeline::Job> ConversionPipeline::Submit(
    SubFolderWork work) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
  if (buffer.capacity() > share_ + (share_ >> 4)) std::string().swap(buffer);
  std::lock_guard<std::mutex> lock(mutex_);
  if (job.done) {
    granted_ -= job.granted;
    job.granted = 0;
    --taken_;
  }
  spareBuffers_.push_back(std::move(buffer));
}

std::uint64_t ConversionPipeline::GivenUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  return givenUp_;
}

bool ConversionPipeline::Borrow(Job& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The shares of the jobs not yet taken stay free for them. Half a share
  // at a time: a sub-folder a little larger than its share then leaves
  // room for the others of its size.
  const std::size_t waiting =
      listEnded_ ? pending_.size() : static_cast<std::size_t>(window_ - taken_);
  const std::size_t step = share_ / 2;
  if (granted_ + step + waiting * share_ > budget_) return false;
  granted_ += step;
  job.granted += step;
  return true;
}

void ConversionPipeline::Work() {
  textio::WorkerThreadScope worker;
  textio::ThreadLayoutBuffer layout;
  for (;;) {
    std::shared_ptr<Job> job;
    std::string buffer;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workToDo_.wait(lock, [&] { return stop_.load() || !pending_.empty(); });
      if (stop_.load()) return;
      job = std::move(pending_.front());
      pending_.pop_front();
      if (!spareBuffers_.empty()) {
        buffer = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
      }
      granted_ += share_;
      job->granted = share_;
      ++taken_;
    }
    JobRoom room(*this, *job, share_);
    PreparedSubFolder prepared =
        PrepareSubFolder(job->work, room, stop_, std::move(buffer));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Done, it holds only what it laid out: the rest may be borrowed.
      const std::size_t held = prepared.segments.size();
      if (held < job->granted) {
        granted_ -= job->granted - held;
        job->granted = held;
      }
      if (!prepared.ready) ++givenUp_;
      job->prepared = std::move(prepared);
      job->done = true;
    }
    jobDone_.notify_all();
  }
}

}  // namespace driver
