// What the map page embeds, compiled into the program from third_party/leaflet
// and the page's own html_page.js and html_page.css, and the coastlines of
// the maps from third_party/world-atlas (cmake/embed_page_assets.cmake):
// nothing is read at run time. Leaflet's images are data: URIs inside its
// style sheet. None of the texts holds
// "</script", "</style" or "<!--".
#ifndef ROAD2TRK_MAP_PAGE_ASSETS_H_
#define ROAD2TRK_MAP_PAGE_ASSETS_H_

#include <string_view>

namespace maps {

std::string_view LeafletScript();
std::string_view LeafletStyle();
std::string_view PageScript();
std::string_view PageStyle();
// japan-outline.txt without its comment lines: a line of the outline per
// text line (integers, LF after each line).
std::string_view CoastlineText();

}  // namespace maps

#endif  // ROAD2TRK_MAP_PAGE_ASSETS_H_
