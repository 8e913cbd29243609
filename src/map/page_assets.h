// What the map page embeds, compiled into the program from third_party/leaflet
// and the page's own html_page.js and html_page.css
// (cmake/embed_page_assets.cmake): nothing is read at run time. Leaflet's
// images are data: URIs inside its style sheet. None of the texts holds
// "</script", "</style" or "<!--".
#ifndef ROAD2TRK_MAP_PAGE_ASSETS_H_
#define ROAD2TRK_MAP_PAGE_ASSETS_H_

#include <string_view>

namespace trkexport {

std::string_view LeafletScript();
std::string_view LeafletStyle();
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace trkexport

#endif  // ROAD2TRK_MAP_PAGE_ASSETS_H_
