// Pictures read back by the tests: a PNG (from rsvg-convert or a browser's
// screenshot) converted to binary PPM by a converter such as
// tests/export/png_to_ppm.py, run with python3. POSIX only.
#ifndef ROAD2TRK_TESTS_EXPORT_RGB_IMAGE_H_
#define ROAD2TRK_TESTS_EXPORT_RGB_IMAGE_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/shell_command.h"
#include "support/test_support.h"

namespace testsupport {

// An 8-bit RGB picture.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::string pixels;  // RGB, row by row
  bool Empty() const { return pixels.empty(); }
  // Channel `c` (0 red, 1 green, 2 blue) of the pixel at (x, y).
  int Channel(int x, int y, int c) const {
    return static_cast<unsigned char>(
        pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
                   3 +
               static_cast<std::size_t>(c)]);
  }
  // "#rrggbb" of the pixel at (x, y); "" outside the picture.
  std::string ColourAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return "";
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", Channel(x, y, 0),
                  Channel(x, y, 1), Channel(x, y, 2));
    return hex;
  }
};

// Reads `png` through `converter`; an empty image when that fails.
inline RgbImage ReadPng(const std::filesystem::path& png,
                        const std::string& converter) {
  RgbImage image;
  std::filesystem::path ppm = png;
  ppm.replace_extension(".ppm");
  std::string command = "python3 " + ShellQuoted(converter) + " " +
                        ShellQuoted(png.string()) + " " +
                        ShellQuoted(ppm.string());
  if (std::system(command.c_str()) != 0) return image;
  std::string data = ReadFile(ppm);
  std::istringstream header(data);
  std::string magic;
  int depth = 0;
  header >> magic >> image.width >> image.height >> depth;
  std::size_t size = static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height) * 3;
  if (magic != "P6" || depth != 255 || data.size() < size) return {};
  image.pixels = data.substr(data.size() - size);
  return image;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_RGB_IMAGE_H_
