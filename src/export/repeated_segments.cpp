#include "export/repeated_segments.h"

namespace trkexport {

void RepeatCounter::BeginSegment(std::string_view title) {
  open_.emplace(kind_, title);
  if (next_ != nullptr) next_->BeginSegment(title);
}

void RepeatCounter::AddVertex(const VertexText& vertex) {
  open_->AddVertex(vertex);
  if (next_ != nullptr) next_->AddVertex(vertex);
}

void RepeatCounter::EndSegment() {
  bool repeat = !seen_.insert(open_->Final()).second;
  open_.reset();
  repeats_.push_back(repeat);
  if (repeat) ++repeatCount_;
  if (next_ != nullptr) next_->EndSegment();
}

void RepeatFilter::BeginSegment(std::string_view title) {
  dropping_ = segment_ < repeats_.size() && repeats_[segment_];
  ++segment_;
  if (!dropping_) next_.BeginSegment(title);
}

void RepeatFilter::AddVertex(const VertexText& vertex) {
  if (!dropping_) next_.AddVertex(vertex);
}

void RepeatFilter::EndSegment() {
  if (!dropping_) next_.EndSegment();
}

std::string RepeatWarning(std::uint64_t repeats, std::uint64_t segments) {
  return std::to_string(repeats) + " of " + std::to_string(segments) +
         " segments repeat earlier ones (the same data converted twice?)";
}

}  // namespace trkexport
