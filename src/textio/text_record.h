// The fixed-width text read: the next record taken as a field of fixed
// length, its bytes as they are (no value is separated or converted).
#ifndef ROAD2TRK_TEXTIO_TEXT_RECORD_H_
#define ROAD2TRK_TEXTIO_TEXT_RECORD_H_

#include <span>

#include "textio/record_source.h"

namespace textio {

// Reads the next record into `field`: its first field.size() bytes, blanks
// after a shorter record; the rest of a longer one is skipped. The end of the
// source ends the run with 24.
void ReadTextRecord(RecordSource& source, std::span<char> field);

// ReadTextRecord, with the end of the source as an answer: false there, with
// `field` unchanged; true when a record was read.
[[nodiscard]] bool TryReadTextRecord(RecordSource& source,
                                     std::span<char> field);

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_TEXT_RECORD_H_
