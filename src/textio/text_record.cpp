#include "textio/text_record.h"

#include <string_view>

#include "textio/diagnostics.h"
#include "textio/text_field.h"

namespace textio {

void ReadTextRecord(RecordSource& source, std::span<char> field) {
  if (!TryReadTextRecord(source, field)) {
    FailRun(EndOfFileDuringRead, source.Place());
  }
}

bool TryReadTextRecord(RecordSource& source, std::span<char> field) {
  std::string_view record;
  if (!source.NextRecord(record)) return false;
  AssignText(field, record);
  return true;
}

}  // namespace textio
