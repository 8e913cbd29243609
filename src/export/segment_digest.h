// A 128-bit digest of a segment: BLAKE2b (RFC 7693) with a 16-byte output,
// unkeyed.
//
// Two segments are taken as equal when their digests are. A cryptographic
// digest makes that safe: segments that differ give equal digests with a
// chance of about n^2 / 2^129 among n segments (below 10^-20 for a billion),
// and no structure of the text (digits that differ in one place, titles
// that share their start) makes it likelier, as it might with a checksum.
// So a segment can be dropped as a repeat on its digest alone, without
// keeping or reading again the segment it repeats.
#ifndef ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_
#define ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "export/track_reader.h"

namespace trkexport {

struct Digest128 {
  std::uint64_t low = 0;   // the digest's first 8 bytes, little-endian
  std::uint64_t high = 0;  // its last 8
  friend bool operator==(const Digest128&, const Digest128&) = default;
};

// BLAKE2b-128 over bytes handed in pieces of any size.
class Blake2b128 {
 public:
  Blake2b128();
  void Update(std::string_view bytes);
  // The digest of everything handed in; the object is then spent.
  Digest128 Final();

 private:
  void Compress(bool last);

  std::uint64_t h_[8];
  std::uint64_t counted_ = 0;  // bytes compressed or buffered so far
  unsigned char block_[128] = {};
  std::size_t held_ = 0;  // bytes in block_; a full block waits for more
};

// The digest of one segment: its title (trailing blanks removed, as the
// reader gives it) and its vertices' digits, in an encoding that no two
// different segments share: the title's length in 8 bytes, the title, then
// "lat,lon;" for each vertex (digits hold no ',' or ';').
class SegmentDigest {
 public:
  explicit SegmentDigest(std::string_view title);
  void AddVertex(const VertexText& vertex);
  Digest128 Final() { return hash_.Final(); }

 private:
  Blake2b128 hash_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_
