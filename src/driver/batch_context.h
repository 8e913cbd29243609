// What the batch walk keeps for the run and hands to the track output.
#ifndef ROAD2TRK_DRIVER_BATCH_CONTEXT_H_
#define ROAD2TRK_DRIVER_BATCH_CONTEXT_H_

#include <cstdint>
#include <string_view>

#include "geodesy/vertex_conversion.h"
#include "textio/text_field.h"

namespace driver {

// Width of a line of the folder and sub-folder lists.
inline constexpr std::size_t ListRecordLength = 80;

struct BatchContext {
  // The start-up answer; only 1 means that unnamed roads are written.
  std::int32_t answer = 0;
  // The current lines of the folder and sub-folder lists, blank-filled.
  textio::TextField folderRecord{ListRecordLength};
  textio::TextField subFolderRecord{ListRecordLength};

  // A list record up to its first blank (all 80 bytes when it holds none).
  std::string_view folderName() const { return folderRecord.UpToFirstBlank(); }
  std::string_view subFolderName() const {
    return subFolderRecord.UpToFirstBlank();
  }
  bool WritesUnnamedRoads() const { return answer == 1; }

  // How the vertices of Tokyo-datum data sets are moved to WGS 84 (none by
  // default); the grid it may point to lives as long as the run.
  geodesy::DatumShift datumShift;
};

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_BATCH_CONTEXT_H_
