#include "export/segment_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace trkexport {
namespace {

// The digest's 16 bytes in hex, in their order.
std::string Hex(const Digest128& d) {
  std::string text;
  for (std::uint64_t word : {d.low, d.high}) {
    for (int i = 0; i < 8; ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x",
                    static_cast<unsigned>((word >> (8 * i)) & 0xff));
      text += byte;
    }
  }
  return text;
}

std::string Bytes(int count, int factor) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>((i * factor) % 256);
  return bytes;
}

// Reference digests from another BLAKE2b-128 (Python's hashlib.blake2b
// with digest_size=16); the lengths sit on both sides of a block's end.
struct Reference {
  std::string message;
  const char* digest;
};

TEST(Blake2b128Test, MatchesTheReferenceWhateverThePieces) {
  const Reference cases[] = {
      {"", "cae66941d9efbd404e4d88758ea67670"},
      {"abc", "cf4ab791c62b8d2b2109c90275287816"},
      {Bytes(128, 1), "a74787004ef589e31149183900d0294a"},
      {Bytes(129, 1), "aaf1b0371f6d4ee49ee4fb5ddd9c49ef"},
      {Bytes(1000, 7), "8095a6f38992fefe1c12ac8ec5e70791"},
  };
  for (const Reference& c : cases) {
    SCOPED_TRACE(c.message.size());
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{128},
                              std::size_t{1000}}) {
      Blake2b128 hash;
      for (std::size_t at = 0; at < c.message.size(); at += piece) {
        hash.Update(std::string_view(c.message).substr(at, piece));
      }
      EXPECT_EQ(Hex(hash.Final()), c.digest) << "pieces of " << piece;
    }
  }
}

TEST(Hash64Test, PiecesDoNotMatterButEveryByteDoes) {
  // Lengths on both sides of a word's end; zero bytes at the end count.
  const std::string messages[] = {
      "",          std::string(1, '\0'),         "abcdefg",     "abcdefgh",
      "abcdefghi", std::string("abcdefgh\0", 9), Bytes(1000, 7)};
  std::vector<std::uint64_t> digests;
  for (const std::string& m : messages) {
    SCOPED_TRACE(m.size());
    Hash64 whole;
    whole.Update(m);
    digests.push_back(whole.Final());
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
      Hash64 hash;
      for (std::size_t at = 0; at < m.size(); at += piece) {
        hash.Update(std::string_view(m).substr(at, piece));
      }
      EXPECT_EQ(hash.Final(), digests.back()) << "pieces of " << piece;
    }
  }
  for (std::size_t i = 0; i < digests.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(digests[i], digests[j]) << i << " " << j;
    }
  }
}

struct Segment {
  std::string title;
  std::vector<std::pair<std::string, std::string>> vertices;
};

Digest128 DigestOf(DigestKind kind, const Segment& s) {
  SegmentDigest d(kind, s.title);
  for (const auto& [lat, lon] : s.vertices) d.AddVertex({lat, lon});
  return d.Final();
}

TEST(SegmentDigestTest, SegmentsThatDifferAnywhereDiffer) {
  // Pairs whose bytes run together alike: the encoding keeps them apart.
  const std::pair<Segment, Segment> cases[] = {
      {{"R_1", {{"35.1", "139.1"}}}, {"R_1", {{"35.1", "139.2"}}}},
      {{"R_1", {{"35.1", "139.1"}}}, {"R_2", {{"35.1", "139.1"}}}},
      {{"R_1", {{"35.1", "139.1"}, {"35.2", "139.2"}}},
       {"R_1", {{"35.2", "139.2"}, {"35.1", "139.1"}}}},
      {{"R_1", {{"35.1", "139.1"}}}, {"R_1", {}}},
      {{"R_1", {{"35.1", "139.1"}, {"35.1", "139.1"}}},
       {"R_1", {{"35.1", "139.1"}}}},
      {{"R_135.1", {}}, {"R_1", {{"35.1", ""}}}},
      {{"", {{"35.1", "139.1"}}}, {"35.1,139.1;", {}}},
  };
  for (DigestKind kind : {DigestKind::Fast, DigestKind::Strong}) {
    for (const auto& [a, b] : cases) {
      SCOPED_TRACE(a.title + " / " + b.title);
      EXPECT_EQ(DigestOf(kind, a), DigestOf(kind, a));
      EXPECT_NE(DigestOf(kind, a), DigestOf(kind, b));
    }
  }
}

}  // namespace
}  // namespace trkexport
