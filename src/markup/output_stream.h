// Buffered output to an open file or standard output. The first refused
// write is kept; later writes are dropped, and the caller asks at the end.
#ifndef ROAD2TRK_MARKUP_OUTPUT_STREAM_H_
#define ROAD2TRK_MARKUP_OUTPUT_STREAM_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace markup {

class OutputStream {
 public:
  explicit OutputStream(platform::FileHandle file) : file_(file) {
    buffer_.reserve(Capacity + 4096);
  }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // The buffer itself, for writers that compose in place; call Spill()
  // after appending.
  std::string& Buffer() { return buffer_; }
  void Spill() {
    if (buffer_.size() >= Capacity) Flush();
  }
  void Write(std::string_view text) {
    buffer_ += text;
    Spill();
  }
  // Hands everything buffered to the system; false once a write failed.
  bool Flush();
  bool Failed() const { return failed_; }
  // Why the system refused the failed write.
  platform::SystemError Failure() const { return failure_; }

 private:
  static constexpr std::size_t Capacity = 1 << 20;
  platform::FileHandle file_;
  std::string buffer_;
  bool failed_ = false;
  platform::SystemError failure_;
};

}  // namespace markup

#endif  // ROAD2TRK_MARKUP_OUTPUT_STREAM_H_
