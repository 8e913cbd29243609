#include "export/segment_digest.h"

#include <algorithm>

// xxHash as a header alone: its functions are compiled here, inline, and
// nowhere else.
#define XXH_INLINE_ALL
#include "xxhash.h"

namespace trkexport {

struct SegmentDigest::State {
  XXH3_state_t xxh3;
};

SegmentDigest::SegmentDigest() : state_(std::make_unique<State>()) {
  XXH3_64bits_reset(&state_->xxh3);
}

SegmentDigest::~SegmentDigest() = default;

void SegmentDigest::Update(std::string_view bytes) {
  XXH3_64bits_update(&state_->xxh3, bytes.data(), bytes.size());
}

void SegmentDigest::Begin(std::string_view title) {
  XXH3_64bits_reset(&state_->xxh3);
  char length[8];
  std::uint64_t n = title.size();
  for (char& byte : length) {
    byte = static_cast<char>(n & 0xff);
    n >>= 8;
  }
  Update(std::string_view(length, sizeof length));
  Update(title);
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

std::uint64_t SegmentDigest::Final() const {
  return XXH3_64bits_digest(&state_->xxh3);
}

}  // namespace trkexport
