// The layer header: the first record of both road files, sixteen free-form
// values (three texts, five integers, eight reals).
#ifndef ROAD2TRK_DRIVER_LAYER_HEADER_H_
#define ROAD2TRK_DRIVER_LAYER_HEADER_H_

#include <array>
#include <cstdint>

#include "textio/record_source.h"
#include "textio/text_field.h"

namespace driver {

struct LayerHeader {
  std::array<textio::TextField, 3> texts{
      textio::TextField(20), textio::TextField(20), textio::TextField(20)};
  std::int32_t unused4 = 0;
  // Number of records after the header: name records in the attribute
  // file, arc records in the arc file.
  std::int32_t recordCount = 0;
  // 0 is the Tokyo datum; any other value JGD2000.
  std::int32_t datumCode = 0;
  // Plane-rectangular zone of the data set, 1 to 19.
  std::int32_t zone = 0;
  std::int32_t unused8 = 0;
  // Added to every vertex's northing and easting, metres.
  double originX = 0.0;
  double originY = 0.0;
  std::array<double, 6> unusedReals{};
};

// Reads a header into fresh values with one free-form read from the file's
// first record on. The end of the file before the sixteenth value ends the
// run with 24.
LayerHeader ReadLayerHeader(textio::RecordSource& source);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_LAYER_HEADER_H_
