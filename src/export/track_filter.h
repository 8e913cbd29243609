// What an export takes of its inputs: the roads asked for by name (--road)
// and the segments that reach into a box (--bbox). A road is asked for by
// its name as a person reads it (FoldName: "国道19号" asks for the file of
// "国道１９号"); a segment is taken whole when one of its vertices lies in
// the box or on its edge.
#ifndef ROAD2TRK_EXPORT_TRACK_FILTER_H_
#define ROAD2TRK_EXPORT_TRACK_FILTER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/track_exporter.h"
#include "export/track_inputs.h"

namespace trkexport {

// Degrees of WGS 84, as the track files give them.
struct BoundingBox {
  double west;
  double south;
  double east;
  double north;
};

// "WEST,SOUTH,EAST,NORTH" as four decimal numbers (a minus, digits, a point
// and digits), each without blanks; nothing when the text is not that, or
// when west > east, south > north, a latitude lies beyond ±90 or a
// longitude beyond ±180.
std::optional<BoundingBox> ParseBoundingBox(std::string_view text);

// Keeps in `inputs`, in their order, those whose road name folds as one of
// `names` folds (each may match several files: one road's tracks in two
// folders). The first name that no input matches, if there is one.
[[nodiscard]] std::optional<std::string> SelectRoads(
    const std::vector<std::string>& names, std::vector<TrackInput>& inputs);

// Reads a file's segments and notes for each whether it reaches into the
// box.
class BoxSurvey final : public TrackVisitor {
 public:
  explicit BoxSurvey(const BoundingBox& box) : box_(box) {}
  void BeginSegment(std::string_view) override { leftOut_.push_back(true); }
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override {}
  // For each segment in file order: true when none of its vertices lies in
  // the box (TrackInput::leftOut).
  const std::vector<bool>& LeftOut() const { return leftOut_; }
  bool AnyInside() const { return inside_ > 0; }

 private:
  BoundingBox box_;
  std::vector<bool> leftOut_;
  std::size_t inside_ = 0;  // segments reaching into the box
};

// Hands on to `next` the segments of a file that `leftOut` does not mark,
// with where each begins. A segment past the flags' end (the file grew
// since it was surveyed) is left out too.
class SegmentSelection final : public TrackVisitor {
 public:
  SegmentSelection(TrackVisitor& next, const std::vector<bool>& leftOut)
      : next_(next), leftOut_(leftOut) {}
  void SegmentOffset(std::uint64_t offset) override { offset_ = offset; }
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override {
    if (taking_) next_.AddVertex(vertex);
  }
  void EndSegment() override {
    if (taking_) next_.EndSegment();
  }

 private:
  TrackVisitor& next_;
  const std::vector<bool>& leftOut_;
  std::size_t segment_ = 0;  // the open one's place in the file
  std::uint64_t offset_ = 0;
  bool taking_ = false;
};

// Reads the input's file, its segments as the filter leaves them
// (TrackInput::leftOut).
[[nodiscard]] std::optional<ReadFailure> ReadInput(const TrackInput& input,
                                                   TrackVisitor& visitor);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_TRACK_FILTER_H_
