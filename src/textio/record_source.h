// Where a read takes its records from: a file channel, the console input, or
// the contents of a text field (a source of exactly one record).
#ifndef ROAD2TRK_TEXTIO_RECORD_SOURCE_H_
#define ROAD2TRK_TEXTIO_RECORD_SOURCE_H_

#include <string_view>

#include "textio/channel.h"
#include "textio/diagnostics.h"

namespace textio {

class RecordSource {
 public:
  // Records of an open file channel, or of the console input channel.
  explicit RecordSource(FileChannel& channel) : channel_(&channel) {}
  // The one record `text`; diagnostics name it unit -5, "Internal Free-Form
  // Read". The text must outlive the source.
  explicit RecordSource(std::string_view text) : text_(text) {}

  // Takes the next record; false at the end of the source. Acts on a pending
  // console interrupt first. The view stays valid until the next call.
  [[nodiscard]] bool NextRecord(std::string_view& record) {
    CheckInterrupt();
    if (channel_ != nullptr) return channel_->NextRecord(record);
    if (textTaken_) return false;
    textTaken_ = true;
    record = text_;
    return true;
  }

  // Where a failing read happened, for its diagnostic.
  DiagnosticPlace Place() const {
    if (channel_ != nullptr) return channel_->Place();
    return DiagnosticPlace{InternalUnit, InternalReadName, false, 0};
  }

 private:
  FileChannel* channel_ = nullptr;
  std::string_view text_;
  bool textTaken_ = false;
};

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_RECORD_SOURCE_H_
