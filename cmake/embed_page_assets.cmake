# Turns the map page's script and style sheets, and the coastlines the maps
# draw, into a C++ source, run as
#   cmake -DLEAFLET_DIR=... -DPAGE_DIR=... -DCOASTLINE=... -DOUTPUT=...
#         -P embed_page_assets.cmake
# LEAFLET_DIR holds leaflet.js, leaflet.css and images/; PAGE_DIR holds
# html_page.js and html_page.css; COASTLINE is world-atlas's extract (its
# comment lines are left out). The images the style sheet names become
# data: URIs, the source-map comment of leaflet.js is dropped (it names a
# file the page does not carry), and a text that could end its element or
# still names an outside file stops the build.

# Base64 (RFC 4648) of a file's bytes.
function(base64_of_file path result)
  file(READ "${path}" hex HEX)
  set(alphabet
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" digits)
  set(encoded "")
  set(at 0)
  while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" groupDigits)
    # Pad the last group to three bytes; its missing bytes become '='.
    set(padded "${group}")
    while(NOT padded MATCHES "^......$")
      string(APPEND padded "0")
    endwhile()
    math(EXPR value "0x${padded}")
    set(chars "")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 char)
      string(APPEND chars "${char}")
    endforeach()
    if(groupDigits EQUAL 2)
      string(SUBSTRING "${chars}" 0 2 chars)
      string(APPEND chars "==")
    elseif(groupDigits EQUAL 4)
      string(SUBSTRING "${chars}" 0 3 chars)
      string(APPEND chars "=")
    endif()
    string(APPEND encoded "${chars}")
    math(EXPR at "${at} + 6")
  endwhile()
  set(${result} "${encoded}" PARENT_SCOPE)
endfunction()

# Stops the build when `text` holds `pattern` (a regular expression).
function(refuse text pattern what)
  string(TOLOWER "${text}" lower)
  if(lower MATCHES "${pattern}")
    message(FATAL_ERROR "${what} holds '${CMAKE_MATCH_0}': it cannot be "
                        "embedded in the page as it is")
  endif()
endfunction()

# The bytes of `text` as a C++ array named `name`, appended to the variable
# named `codeVariable`.
function(append_array codeVariable name text)
  set(scratch "${OUTPUT}.part")
  file(WRITE "${scratch}" "${text}")
  file(READ "${scratch}" hex HEX)
  file(REMOVE "${scratch}")
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  # Lines of 16 bytes.
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  set(code "${${codeVariable}}")
  string(APPEND code "const unsigned char ${name}[${bytes}] = {\n${hex}};\n")
  set(${codeVariable} "${code}" PARENT_SCOPE)
endfunction()

file(READ "${LEAFLET_DIR}/leaflet.js" leafletScript)
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*" "" leafletScript
       "${leafletScript}")
file(READ "${LEAFLET_DIR}/leaflet.css" leafletStyle)
string(REGEX MATCHALL "url\\(images/[a-z0-9-]+\\.png\\)" images
       "${leafletStyle}")
list(REMOVE_DUPLICATES images)
foreach(reference IN LISTS images)
  string(REGEX REPLACE "^url\\((.*)\\)$" "\\1" image "${reference}")
  base64_of_file("${LEAFLET_DIR}/${image}" encoded)
  string(REPLACE "${reference}" "url(data:image/png;base64,${encoded})"
                 leafletStyle "${leafletStyle}")
endforeach()
file(READ "${PAGE_DIR}/html_page.js" pageScript)
file(READ "${PAGE_DIR}/html_page.css" pageStyle)
file(STRINGS "${COASTLINE}" coastlineLines REGEX "^[-0-9]")
list(JOIN coastlineLines "\n" coastline)
string(APPEND coastline "\n")
if(NOT coastline MATCHES "^[-0-9 \n]+$")
  message(FATAL_ERROR "${COASTLINE} holds more than numbers")
endif()

refuse("${leafletScript}" "</script|<!--" "leaflet.js")
refuse("${pageScript}" "</script|<!--" "html_page.js")
refuse("${leafletStyle}" "</style|<!--" "leaflet.css")
refuse("${pageStyle}" "</style|<!--" "html_page.css")
# A url() in a style sheet may name the page's own parts (#...) or data.
foreach(style leafletStyle pageStyle)
  string(REGEX REPLACE "url\\(['\"]?(#|data:)" "" others "${${style}}")
  if(others MATCHES "url\\([^)]*")
    message(FATAL_ERROR "${style} names an outside file: ${CMAKE_MATCH_0}")
  endif()
endforeach()

set(source "// Made by cmake/embed_page_assets.cmake from third_party/leaflet,
")
string(APPEND source "// third_party/world-atlas and src/map/html_page.*; do not edit.
")
string(APPEND source "#include \"map/page_assets.h\"

")
string(APPEND source "namespace maps {\nnamespace {\n\n")
append_array(source LeafletScriptBytes "${leafletScript}")
append_array(source LeafletStyleBytes "${leafletStyle}")
append_array(source PageScriptBytes "${pageScript}")
append_array(source PageStyleBytes "${pageStyle}")
append_array(source CoastlineBytes "${coastline}")
string(APPEND source "
std::string_view View(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view LeafletScript() {
  return View(LeafletScriptBytes, sizeof LeafletScriptBytes);
}
std::string_view LeafletStyle() {
  return View(LeafletStyleBytes, sizeof LeafletStyleBytes);
}
std::string_view PageScript() {
  return View(PageScriptBytes, sizeof PageScriptBytes);
}
std::string_view PageStyle() {
  return View(PageStyleBytes, sizeof PageStyleBytes);
}
std::string_view CoastlineText() {
  return View(CoastlineBytes, sizeof CoastlineBytes);
}

}  // namespace maps
")
file(WRITE "${OUTPUT}" "${source}")
