#include "export/segment_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace trkexport {
namespace {

// The initial values (those of SHA-512) and the message schedule of
// RFC 7693, sections 2.6 and 2.7.
constexpr std::uint64_t Iv[8] = {0x6a09e667f3bcc908u, 0xbb67ae8584caa73bu,
                                 0x3c6ef372fe94f82bu, 0xa54ff53a5f1d36f1u,
                                 0x510e527fade682d1u, 0x9b05688c2b3e6c1fu,
                                 0x1f83d9abfb41bd6bu, 0x5be0cd19137e2179u};

constexpr unsigned char Sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

constexpr std::size_t DigestBytes = 16;

std::uint64_t RotateRight(std::uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

std::uint64_t RotateLeft(std::uint64_t x, int n) {
  return (x << n) | (x >> (64 - n));
}

// Eight bytes as a little-endian word.
std::uint64_t LoadWord(const unsigned char* bytes) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, bytes, 8);
  } else {
    for (int k = 7; k >= 0; --k) w = (w << 8) | bytes[k];
  }
  return w;
}

// The 16 message words of a block, little-endian.
void LoadWords(const unsigned char* block, std::uint64_t* m) {
  for (int i = 0; i < 16; ++i) m[i] = LoadWord(block + 8 * i);
}

// The mixing function G, on four words of the working vector.
inline void Mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c,
                std::uint64_t& d, std::uint64_t x, std::uint64_t y) {
  a = a + b + x;
  d = RotateRight(d ^ a, 32);
  c = c + d;
  b = RotateRight(b ^ c, 24);
  a = a + b + y;
  d = RotateRight(d ^ a, 16);
  c = c + d;
  b = RotateRight(b ^ c, 63);
}

}  // namespace

Blake2b128::Blake2b128() {
  std::memcpy(h_, Iv, sizeof h_);
  // Parameter block: digest length 16, no key, fan-out and depth 1.
  h_[0] ^= 0x01010000u ^ DigestBytes;
}

void Blake2b128::Compress(bool last) {
  std::uint64_t m[16];
  LoadWords(block_, m);
  std::uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = Iv[i];
  }
  // The byte counter's high word stays 0: no segment reaches 2^64 bytes.
  v[12] ^= counted_;
  if (last) v[14] = ~v[14];
    // Unrolled, the working vector stays in registers (about a third faster).
#pragma GCC unroll 12
  for (const auto& s : Sigma) {
    Mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    Mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    Mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    Mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    Mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    Mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    Mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    Mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
}

void Blake2b128::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    // The last block is compressed differently: a full block is only
    // compressed once more bytes follow it.
    if (held_ == sizeof block_) {
      Compress(false);
      held_ = 0;
    }
    std::size_t take = std::min(bytes.size(), sizeof block_ - held_);
    std::memcpy(block_ + held_, bytes.data(), take);
    held_ += take;
    counted_ += take;
    bytes.remove_prefix(take);
  }
}

Digest128 Blake2b128::Final() {
  std::memset(block_ + held_, 0, sizeof block_ - held_);
  Compress(true);
  return {h_[0], h_[1]};
}

void Hash64::Mix(std::uint64_t word) {
  // A lane of MurmurHash3's 128-bit x64 hash.
  word *= 0x87c37b91114253d5u;
  word = RotateLeft(word, 31);
  word *= 0x4cf5ad432745937fu;
  h_ ^= word;
  h_ = RotateLeft(h_, 27) * 5 + 0x52dce729u;
}

void Hash64::Update(std::string_view bytes) {
  length_ += bytes.size();
  while (!bytes.empty()) {
    std::size_t take = std::min(bytes.size(), sizeof word_ - held_);
    std::memcpy(word_ + held_, bytes.data(), take);
    held_ += take;
    bytes.remove_prefix(take);
    if (held_ == sizeof word_) {
      Mix(LoadWord(word_));
      held_ = 0;
    }
  }
}

std::uint64_t Hash64::Final() {
  if (held_ > 0) {
    std::memset(word_ + held_, 0, sizeof word_ - held_);
    Mix(LoadWord(word_));
  }
  // The length tells a short last word from one that ends in zero bytes;
  // the finaliser spreads every bit over the whole.
  std::uint64_t h = h_ ^ length_;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53u;
  h ^= h >> 33;
  return h;
}

SegmentDigest::SegmentDigest(DigestKind kind, std::string_view title)
    : kind_(kind) {
  unsigned char length[8];
  std::uint64_t n = title.size();
  for (unsigned char& byte : length) {
    byte = static_cast<unsigned char>(n & 0xff);
    n >>= 8;
  }
  Update(std::string_view(reinterpret_cast<const char*>(length), 8));
  Update(title);
}

void SegmentDigest::Update(std::string_view bytes) {
  if (kind_ == DigestKind::Fast) {
    fast_.Update(bytes);
  } else {
    strong_.Update(bytes);
  }
}

Digest128 SegmentDigest::Final() {
  if (kind_ == DigestKind::Fast) return {fast_.Final(), 0};
  return strong_.Final();
}

void SegmentDigest::AddVertex(const VertexText& vertex) {
  // One piece per vertex where it fits (a vertex line's digits always do).
  char text[32];
  std::size_t n = vertex.latitude.size() + vertex.longitude.size() + 2;
  if (n > sizeof text) {
    Update(vertex.latitude);
    Update(",");
    Update(vertex.longitude);
    Update(";");
    return;
  }
  char* p = std::copy(vertex.latitude.begin(), vertex.latitude.end(), text);
  *p++ = ',';
  p = std::copy(vertex.longitude.begin(), vertex.longitude.end(), p);
  *p = ';';
  Update(std::string_view(text, n));
}

}  // namespace trkexport
