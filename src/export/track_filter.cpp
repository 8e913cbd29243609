#include "export/track_filter.h"

#include <charconv>

#include "export/name_folding.h"
#include "map/map_numbers.h"

namespace trkexport {
namespace {

// A decimal number: an optional minus, digits, an optional point and
// digits.
bool IsDecimal(std::string_view text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0;
}

}  // namespace

std::optional<BoundingBox> ParseBoundingBox(std::string_view text) {
  double values[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',');
    if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
    std::string_view number = text.substr(0, comma);
    if (!IsDecimal(number)) return std::nullopt;
    values[i] = maps::DegreesOf(number);
    if (i < 3) text.remove_prefix(comma + 1);
  }
  BoundingBox box{values[0], values[1], values[2], values[3]};
  if (box.west > box.east || box.south > box.north || box.south < -90 ||
      box.north > 90 || box.west < -180 || box.east > 180) {
    return std::nullopt;
  }
  return box;
}

std::optional<std::string> SelectRoads(const std::vector<std::string>& names,
                                       std::vector<TrackInput>& inputs) {
  std::vector<std::string> folded;
  for (const std::string& name : names) folded.push_back(FoldName(name));
  std::vector<bool> found(names.size(), false);
  std::vector<TrackInput> kept;
  for (TrackInput& input : inputs) {
    const std::string road = FoldName(input.name);
    bool asked = false;
    for (std::size_t i = 0; i < folded.size(); ++i) {
      if (folded[i] == road) found[i] = asked = true;
    }
    if (asked) kept.push_back(std::move(input));
  }
  inputs = std::move(kept);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!found[i]) return names[i];
  }
  return std::nullopt;
}

void BoxSurvey::AddVertex(const VertexText& vertex) {
  if (!leftOut_.back()) return;
  const double lat = maps::DegreesOf(vertex.latitude);
  const double lon = maps::DegreesOf(vertex.longitude);
  if (lat >= box_.south && lat <= box_.north && lon >= box_.west &&
      lon <= box_.east) {
    leftOut_.back() = false;
    ++inside_;
  }
}

void SegmentSelection::BeginSegment(std::string_view title) {
  taking_ = segment_ < leftOut_.size() && !leftOut_[segment_];
  ++segment_;
  if (!taking_) return;
  next_.SegmentOffset(offset_);
  next_.BeginSegment(title);
}

std::optional<ReadFailure> ReadInput(const TrackInput& input,
                                     TrackVisitor& visitor) {
  if (!input.filtered) return ReadTrackFile(input.path, visitor);
  SegmentSelection selection(visitor, input.leftOut);
  return ReadTrackFile(input.path, selection);
}

}  // namespace trkexport
