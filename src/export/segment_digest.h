// The digest of a segment, to find a segment that may repeat an earlier one
// without keeping the earlier one: XXH3 (64 bits, from xxHash) over the
// segment's title (trailing blanks removed, as the reader gives it) and its
// vertices' digits, in an encoding that no two different segments share:
// the title's length in 8 bytes (little-endian), the title, then "lat,lon;"
// for each vertex (digits hold no ',' or ';').
//
// Segments that differ share a digest with a chance of about n^2 / 2^65
// among n segments (10^-9 for the 200,000 of a large file): enough to count
// repeats for a warning, not to drop one. A segment is dropped only once its
// text, read back, is the earlier one's (repeated_segments.h).
#ifndef ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_
#define ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "export/track_exporter.h"

namespace trkexport {

class SegmentDigest {
 public:
  SegmentDigest();
  ~SegmentDigest();
  SegmentDigest(const SegmentDigest&) = delete;
  SegmentDigest& operator=(const SegmentDigest&) = delete;

  // Starts the digest of a segment titled `title`; a segment begun before is
  // dropped.
  void Begin(std::string_view title);
  void AddVertex(const VertexText& vertex);
  // The digest of the segment begun last, its vertices so far.
  std::uint64_t Final() const;

 private:
  void Update(std::string_view bytes);

  struct State;  // XXH3's streaming state
  std::unique_ptr<State> state_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_
