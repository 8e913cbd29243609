#include "map/text_measure.h"

namespace maps {

double TextWidth(std::string_view text, double fontSize) {
  // Advances in ems, a little above those of the wide sans-serif faces
  // (DejaVu Sans); a character of three or four UTF-8 bytes (CJK) is a
  // full em, one of two bytes (Latin letters, the degree sign) most of one.
  double ems = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == ' ') {
      ems += 0.34;
    } else if (b >= 'a' && b <= 'z') {
      ems += b == 'm' || b == 'w' ? 0.92 : 0.64;
    } else if (b >= 'A' && b <= 'Z') {
      ems += b == 'M' || b == 'W' ? 1.0 : 0.78;
    } else if (b < 0x80) {
      ems += 0.66;
    } else if (b >= 0xE0) {
      ems += 1.0;
    } else if (b >= 0xC0) {
      ems += 0.8;
    }
  }
  return ems * fontSize;
}

std::vector<std::string> WrapText(std::string_view text, double fontSize,
                                  double width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view()
                                           : text.substr(blank + 1);
    if (line.empty()) {
      line = word;
    } else if (TextWidth(line, fontSize) +
                   TextWidth(std::string(" ").append(word), fontSize) <=
               width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

double LabelWidth(std::string_view text) {
  double width = 0;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      width += 7;
    } else if (b >= 0xC0) {
      width += 12;
    }
  }
  return width;
}

}  // namespace maps
