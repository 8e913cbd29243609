#include "markup/output_stream.h"

namespace markup {

bool OutputStream::Flush() {
  if (!failed_ && !buffer_.empty()) {
    platform::TransferResult r =
        platform::WriteAll(file_, buffer_.data(), buffer_.size());
    if (r.error != platform::SystemError::None) {
      failed_ = true;
      failure_ = r.error;
    }
  }
  buffer_.clear();
  return !failed_;
}

}  // namespace markup
