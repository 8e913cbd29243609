#include "textio/input_digest.h"

// xxHash as a header alone: its functions are compiled here, inline, and
// nowhere else in this library.
#define XXH_INLINE_ALL
#include "xxhash.h"

namespace textio {

struct InputDigest::State {
  XXH3_state_t running;
  XXH3_state_t atMark;
};

InputDigest::InputDigest() : state_(std::make_unique<State>()) { Reset(); }

InputDigest::~InputDigest() = default;

void InputDigest::Reset() {
  XXH3_64bits_reset(&state_->running);
  pastMark_ = false;
  label_ = 0;
}

void InputDigest::Take(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!pastMark_) {
    XXH3_copyState(&state_->atMark, &state_->running);
    pastMark_ = true;
  }
  XXH3_64bits_update(&state_->running, bytes.data(), bytes.size());
}

void InputDigest::MarkAfter(std::string_view bytes, std::int64_t label) {
  if (!bytes.empty()) {
    XXH3_64bits_update(&state_->running, bytes.data(), bytes.size());
  }
  pastMark_ = false;
  label_ = label;
}

std::uint64_t InputDigest::AtMark() const {
  return XXH3_64bits_digest(pastMark_ ? &state_->atMark : &state_->running);
}

}  // namespace textio
