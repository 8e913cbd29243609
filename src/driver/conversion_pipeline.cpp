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

ConversionPipeline::ConversionPipeline(int threads, int window)
    : window_(std::max(window, 1)),
      maxSegmentBytes_(std::max(
          SegmentBudget / static_cast<std::size_t>(window_), MinSegmentBytes)) {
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
  std::lock_guard<std::mutex> lock(mutex_);
  spareBuffers_.push_back(std::move(buffer));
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
    }
    PreparedSubFolder prepared =
        PrepareSubFolder(job->work, maxSegmentBytes_, stop_, std::move(buffer));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->prepared = std::move(prepared);
      job->done = true;
    }
    jobDone_.notify_all();
  }
}

}  // namespace driver
