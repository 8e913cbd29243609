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

// The credits a written map carries as a comment after its first line: the
// works inside it and their licences, whose texts THIRD-PARTY-NOTICES.txt
// holds. The SVG map draws the coastlines; the page also carries Leaflet.
inline constexpr std::string_view MapAttribution =
    "<!-- Made with trkexport (road2trk, MIT licence).\n"
    "     Coastlines: Natural Earth's 1:10m land (public domain,\n"
    "     naturalearthdata.com), by way of world-atlas 2.0.2 (ISC licence,\n"
    "     (c) 2013-2019 Michael Bostock).\n"
    "     Licence texts: THIRD-PARTY-NOTICES.txt in the road2trk package. "
    "-->\n";
inline constexpr std::string_view PageAttribution =
    "<!-- Made with trkexport (road2trk, MIT licence).\n"
    "     Map library: Leaflet 1.9.4 (BSD 2-Clause licence,\n"
    "     (c) 2010-2023 Volodymyr Agafonkin, (c) 2010-2011 CloudMade).\n"
    "     Coastlines: Natural Earth's 1:10m land (public domain,\n"
    "     naturalearthdata.com), by way of world-atlas 2.0.2 (ISC licence,\n"
    "     (c) 2013-2019 Michael Bostock).\n"
    "     Licence texts: THIRD-PARTY-NOTICES.txt in the road2trk package. "
    "-->\n";

}  // namespace maps

#endif  // ROAD2TRK_MAP_PAGE_ASSETS_H_
