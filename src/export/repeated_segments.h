// Segments of a track file that repeat an earlier segment of the same file:
// the same title and the same points. road2trk appends every arc it
// converts to its road's file, so a second run over the same data leaves
// each arc in the file twice; these visitors notice it and can leave the
// repeats out.
//
// Memory stays bounded whatever the file: for each segment read, its digest
// (SegmentDigest: 16 bytes in a hash table) and one bit saying whether it
// repeats, never the segment itself. A segment is a repeat when its digest
// equals an earlier one's: a Fast digest where repeats are only counted, a
// Strong one where they are dropped (segment_digest.h says why).
#ifndef ROAD2TRK_EXPORT_REPEATED_SEGMENTS_H_
#define ROAD2TRK_EXPORT_REPEATED_SEGMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/segment_digest.h"
#include "export/track_reader.h"

namespace trkexport {

// Reads one file's segments, hands each on to `next` (when there is one)
// and notes which repeat an earlier one.
class RepeatCounter final : public TrackVisitor {
 public:
  RepeatCounter(DigestKind kind, TrackVisitor* next)
      : kind_(kind), next_(next) {}
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;

  std::uint64_t Segments() const { return repeats_.size(); }
  std::uint64_t Repeats() const { return repeatCount_; }
  // For each segment in file order: whether it repeats an earlier one.
  const std::vector<bool>& RepeatFlags() const { return repeats_; }

 private:
  struct DigestHash {
    // The digest's bits are already evenly spread.
    std::size_t operator()(const Digest128& d) const noexcept {
      return static_cast<std::size_t>(d.low);
    }
  };
  DigestKind kind_;
  TrackVisitor* next_;
  std::optional<SegmentDigest> open_;
  std::unordered_set<Digest128, DigestHash> seen_;
  std::vector<bool> repeats_;
  std::uint64_t repeatCount_ = 0;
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
