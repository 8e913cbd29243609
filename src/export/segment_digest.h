// Digests of segments, to tell a segment that repeats an earlier one
// without keeping the earlier one. Two segments are taken as equal when
// their digests are; what an unequal pair with equal digests would do
// decides which digest is used:
//
// - DigestKind::Strong, BLAKE2b (RFC 7693) with a 16-byte output, unkeyed,
//   for segments that are left out as repeats: a collision would lose a
//   segment of the user's data. Segments that differ share a digest with a
//   chance of about n^2 / 2^129 among n segments (below 10^-20 for a
//   billion), and no structure of the text (digits that differ in one
//   place, titles that share their start) makes it likelier, as it might
//   with a checksum. So a segment can be dropped on its digest alone.
// - DigestKind::Fast, a 64-bit hash (multiply-rotate mixing of 8-byte words
//   and the finaliser of MurmurHash3), for repeats that are only counted: a
//   collision would add one to a warning's count, with a chance of about
//   n^2 / 2^65 among the n segments of a file (10^-9 for 200,000). It costs
//   a few nanoseconds a vertex where BLAKE2b costs tens: counting is done
//   on every export.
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

enum class DigestKind { Fast, Strong };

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

// The fast 64-bit hash over bytes handed in pieces of any size.
class Hash64 {
 public:
  void Update(std::string_view bytes);
  std::uint64_t Final();

 private:
  void Mix(std::uint64_t word);

  std::uint64_t h_ = 0x9e3779b97f4a7c15u;
  std::uint64_t length_ = 0;
  unsigned char word_[8] = {};
  std::size_t held_ = 0;  // bytes in word_
};

// The digest of one segment: its title (trailing blanks removed, as the
// reader gives it) and its vertices' digits, in an encoding that no two
// different segments share: the title's length in 8 bytes, the title, then
// "lat,lon;" for each vertex (digits hold no ',' or ';'). A Fast digest is
// its 64-bit hash in `low`, `high` 0.
class SegmentDigest {
 public:
  SegmentDigest(DigestKind kind, std::string_view title);
  void AddVertex(const VertexText& vertex);
  Digest128 Final();

 private:
  void Update(std::string_view bytes);

  DigestKind kind_;
  Hash64 fast_;
  Blake2b128 strong_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_SEGMENT_DIGEST_H_
