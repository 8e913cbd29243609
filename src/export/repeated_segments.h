// Segments of a track file that repeat an earlier segment of the same file:
// the same title and the same points. road2trk appends every arc it
// converts to its road's file, so a second run over the same data leaves
// each arc in the file twice; these visitors notice it and can leave the
// repeats out.
//
// Memory stays bounded whatever the file: for each segment read, one bit
// saying whether it repeats and, for each that does not, its digest
// (SegmentDigest) and where it begins in the file; never a segment itself.
// How a repeat is told depends on what follows from it:
//
// - RepeatCheck::Digest, where repeats are only counted (for a warning): a
//   segment whose digest is an earlier one's is a repeat.
// - RepeatCheck::Text, where repeats are dropped: such a segment and the
//   earlier one are also read back from the file, at the offsets noted, and
//   compared: a repeat has the earlier one's title (trailing blanks aside)
//   and the same vertices, digit for digit. Two different segments that
//   share a digest are both kept.
#ifndef ROAD2TRK_EXPORT_REPEATED_SEGMENTS_H_
#define ROAD2TRK_EXPORT_REPEATED_SEGMENTS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/segment_digest.h"
#include "export/track_exporter.h"

namespace trkexport {

enum class RepeatCheck { Digest, Text };

// Reads one file's segments, hands each on to `next` (when there is one)
// and notes which repeat an earlier one.
class RepeatCounter final : public TrackVisitor {
 public:
  // `path`: the file read, as ReadTrackFile opens it (RepeatCheck::Text
  // reads segments back from it).
  RepeatCounter(RepeatCheck check, std::string_view path, TrackVisitor* next);
  ~RepeatCounter() override;
  void SegmentOffset(std::uint64_t offset) override { offset_ = offset; }
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;

  std::uint64_t Segments() const { return repeats_.size(); }
  std::uint64_t Repeats() const { return repeatCount_; }
  // For each segment in file order: whether it repeats an earlier one.
  const std::vector<bool>& RepeatFlags() const { return repeats_; }

  // Implementation details follow.

  // Every digest becomes `hook(digest)`: a hook that gives all segments one
  // value stands for digests that collide.
  void SetDigestHook(std::uint64_t (*hook)(std::uint64_t)) { hook_ = hook; }

 private:
  class ReadBack;
  // Whether the segments at offsets `earlier` and `later` of the file have
  // the same title and vertices; false when either cannot be read back.
  bool SameText(std::uint64_t earlier, std::uint64_t later);

  RepeatCheck check_;
  std::string path_;
  TrackVisitor* next_;
  SegmentDigest digest_;
  std::uint64_t offset_ = 0;  // of the open segment
  std::uint64_t (*hook_)(std::uint64_t) = nullptr;
  // The digests of the segments that repeat no earlier one, and where each
  // begins. The digest's bits are already evenly spread.
  std::unordered_multimap<std::uint64_t, std::uint64_t> seen_;
  std::vector<bool> repeats_;
  std::uint64_t repeatCount_ = 0;
  // The two readings of RepeatCheck::Text, opened at the first need.
  std::unique_ptr<ReadBack> earlier_;
  std::unique_ptr<ReadBack> later_;
};

// Hands on to `next` the segments of a file that `repeats` (a
// RepeatCounter's flags for the same file) does not mark. A segment past
// the flags' end (the file grew since it was counted) is handed on.
class RepeatFilter final : public TrackVisitor {
 public:
  RepeatFilter(TrackVisitor& next, const std::vector<bool>& repeats)
      : next_(next), repeats_(repeats) {}
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;

 private:
  TrackVisitor& next_;
  const std::vector<bool>& repeats_;
  std::size_t segment_ = 0;  // of the file, the open one's place
  bool dropping_ = false;
};

// The warning for a file with repeats, after its name: "11754 of 23508
// segments repeat earlier ones (the same data converted twice?)".
std::string RepeatWarning(std::uint64_t repeats, std::uint64_t segments);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_REPEATED_SEGMENTS_H_
