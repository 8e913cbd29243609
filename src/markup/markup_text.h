// Text inside XML (GPX, SVG) and JSON (GeoJSON). The text handed in is
// UTF-8.
#ifndef ROAD2TRK_MARKUP_MARKUP_TEXT_H_
#define ROAD2TRK_MARKUP_MARKUP_TEXT_H_

#include <string>
#include <string_view>

namespace markup {

// Appends `text` escaped for XML element content and attribute values (in
// double quotes): & < > " as references. A control character other than tab
// has no place in XML 1.0, not even as a reference: it becomes U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

// Appends `text` as a JSON string, quotes included: " and \ escaped, control
// characters as \uXXXX (\n, \t and the like in their short forms).
void AppendJsonString(std::string& out, std::string_view text);

// The same for JSON inside an HTML <script> element: also < > & as
// \u003c \u003e \u0026, so that no text can end the element or open a
// comment, and U+2028 and U+2029 as \u2028 \u2029, which older script
// engines take for line ends.
void AppendScriptJsonString(std::string& out, std::string_view text);

}  // namespace markup

#endif  // ROAD2TRK_MARKUP_MARKUP_TEXT_H_
