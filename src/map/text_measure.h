// How much room a text takes in a map: widths in pixels, measured generously
// for the widest common sans-serif faces, so that a layout made with them
// leaves room whatever face a viewer picks. Texts are UTF-8.
#ifndef ROAD2TRK_MAP_TEXT_MEASURE_H_
#define ROAD2TRK_MAP_TEXT_MEASURE_H_

#include <string>
#include <string_view>
#include <vector>

namespace maps {

// The width in pixels of `text` at `fontSize`.
double TextWidth(std::string_view text, double fontSize);

// `text` cut at its blanks into lines no wider than `width` at `fontSize`
// (TextWidth); a word wider than that alone is a line of its own.
std::vector<std::string> WrapText(std::string_view text, double fontSize,
                                  double width);

// The width in pixels of a label at font size 12, a coarser measure: 7 for
// a character of one byte, 12 for any other.
double LabelWidth(std::string_view text);

}  // namespace maps

#endif  // ROAD2TRK_MAP_TEXT_MEASURE_H_
