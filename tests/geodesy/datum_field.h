// Test helper: a datum as the attribute reader hands it over.

#ifndef ROAD2TRK_TESTS_GEODESY_DATUM_FIELD_H_
#define ROAD2TRK_TESTS_GEODESY_DATUM_FIELD_H_

#include <string>
#include <string_view>

namespace geodesy {

// text blank-padded to the 40-byte datum field.
inline std::string DatumField(std::string_view text) {
  std::string field(text);
  field.resize(40, ' ');
  return field;
}

}  // namespace geodesy

#endif  // ROAD2TRK_TESTS_GEODESY_DATUM_FIELD_H_
