#include "map/html_map.h"

#include <algorithm>
#include <charconv>

#include "map/map_numbers.h"
#include "map/page_assets.h"
#include "map/road_colour.h"
#include "markup/markup_text.h"

namespace maps {
namespace {

// Each road goes into script elements of about this size at most: a
// browser reads many small elements far faster than one large one.
constexpr std::size_t RoadPartBytes = 256 * 1024;
// A data part's file of a map folder holds about this much at most.
constexpr std::size_t DataFileBytes = 1024 * 1024;
constexpr char RoadPartStart[] =
    "<script type=\"application/json\" class=\"road2trk-roads\">";

// The national mapping agency's tiles, and the page that gives their terms.
constexpr char GsiTerms[] = "https://maps.gsi.go.jp/development/ichiran.html";
constexpr char GsiAttribution[] = "\u5730\u7406\u9662\u30BF\u30A4\u30EB";
// Their names are the page script's (in the reader's language), by key.
struct BaseMap {
  const char* key;
  const char* url;
};
constexpr BaseMap GsiMaps[] = {
    {"std", "https://cyberjapandata.gsi.go.jp/xyz/std/{z}/{x}/{y}.png"},
    {"pale", "https://cyberjapandata.gsi.go.jp/xyz/pale/{z}/{x}/{y}.png"},
};

void AppendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

// "key":"text" with the text escaped for the script element.
void AppendMember(std::string& out, const char* key, std::string_view text) {
  out += '"';
  out += key;
  out += "\":";
  markup::AppendScriptJsonString(out, text);
}

// The part of `title` a reader of the page takes from `previous`: their
// common start, up to a whole character. In bytes, and in the UTF-16 units
// the page's script counts (a character of four bytes is two).
struct SharedStart {
  std::size_t bytes = 0;
  std::size_t units = 0;
};
SharedStart SharedStartOf(std::string_view previous, std::string_view title) {
  std::size_t n = 0;
  while (n < previous.size() && n < title.size() && previous[n] == title[n]) {
    ++n;
  }
  // Not inside a character: the next byte must not continue one.
  while (n > 0 && n < title.size() &&
         (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) {
    --n;
  }
  SharedStart shared{n, 0};
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(title[i]);
    if ((b & 0xC0) != 0x80) shared.units += b >= 0xF0 ? 2 : 1;
  }
  return shared;
}

// A signed number as a zigzag varint: 0, -1, 1, -2 as 0, 1, 2, 3, seven
// bits a byte from the lowest, the high bit set on every byte but the last.
void AppendVarint(std::string& out, std::int64_t value) {
  std::uint64_t z = value < 0 ? (~static_cast<std::uint64_t>(value) << 1) | 1
                              : static_cast<std::uint64_t>(value) << 1;
  while (z >= 0x80) {
    out += static_cast<char>((z & 0x7F) | 0x80);
    z >>= 7;
  }
  out += static_cast<char>(z);
}

// `bytes` in base64 (with '=' padding), as the browser's atob reads it.
void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += Digits[v >> 18];
    out += Digits[(v >> 12) & 63];
    out += Digits[(v >> 6) & 63];
    out += Digits[v & 63];
  }
  if (i + 1 == bytes.size()) {
    std::uint32_t v = byte(i) << 16;
    out += Digits[v >> 18];
    out += Digits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
    out += Digits[v >> 18];
    out += Digits[(v >> 12) & 63];
    out += Digits[(v >> 6) & 63];
    out += '=';
  }
}

}  // namespace

void HtmlMapSurvey::AddVertex(const MapVertex& vertex) {
  map_.AddVertex(vertex);
  line_.push_back(
      {FixedDegrees(vertex.latitude), FixedDegrees(vertex.longitude)});
}

void HtmlMapSurvey::EndSegment() {
  parts_.AddSegment(line_);
  DouglasPeuckerWeights(line_, weights_);
  plan_.AddLine(weights_);
}

void HtmlMapWriter::BeginDocument() {
  std::string& b = out_.Buffer();
  // The texts are the script's, in the reader's language (data-text names
  // them).
  b += "<!DOCTYPE html>\n";
  b += PageAttribution;
  b += "<html>\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, "
       "initial-scale=1\">\n"
       "<meta name=\"generator\" content=\"trkexport\">\n";
  if (options_.folder) {
    b += MapFolderMark;
    b += '\n';
  }
  b += "<title></title>\n<style>\n";
  b += LeafletStyle();
  b += "</style>\n<style>\n";
  b += PageStyle();
  b += "</style>\n</head>\n<body>\n<div id=\"map\"></div>\n"
       "<aside id=\"panel\">\n<h1 data-text=\"title\"></h1>\n"
       "<p id=\"summary\"></p>\n<p id=\"thinning\" hidden></p>\n"
       "<section id=\"outliers\" hidden>\n<h2 data-text=\"farHeading\"></h2>\n"
       "<p class=\"note\" data-text=\"farNote\"></p>\n<ul></ul>\n</section>\n"
       "<input id=\"filter\" type=\"search\">\n"
       "<p id=\"shown\"></p>\n"
       "<table id=\"roads\"><thead><tr><th data-text=\"road\"></th>"
       "<th data-text=\"segments\"></th><th data-text=\"vertices\"></th>"
       "</tr></thead><tbody></tbody></table>\n"
       "</aside>\n";
  // What the script needs besides the roads.
  const GeoBox& v = view_.view;
  b += "<script type=\"application/json\" id=\"road2trk-config\">{\"view\":[";
  b += FixedDecimals(v.south, 7) + "," + FixedDecimals(v.west, 7) + "," +
       FixedDecimals(v.north, 7) + "," + FixedDecimals(v.east, 7) +
       "],\"vertices\":";
  AppendInteger(b, static_cast<std::int64_t>(view_.vertices));
  b += ",\"kept\":";
  AppendInteger(b, static_cast<std::int64_t>(thinning_.kept));
  b += ",\"tolerance\":";
  b += thinning_.thinned ? FixedDecimals(thinning_.tolerance, 2) : "null";
  b += ",\"tiles\":[";
  bool first = true;
  for (const BaseMap& m : GsiMaps) {
    if (!first) b += ',';
    first = false;
    b += '{';
    AppendMember(b, "key", m.key);
    b += ',';
    AppendMember(b, "url", m.url);
    b += ',';
    AppendMember(b, "attribution", GsiAttribution);
    b += ',';
    AppendMember(b, "terms", GsiTerms);
    b += ",\"maxNativeZoom\":18}";
  }
  if (options_.tiles) {
    b += ",{";
    AppendMember(b, "key", "custom");
    b += ',';
    AppendMember(b, "url", options_.tiles->urlTemplate);
    b += ',';
    AppendMember(b, "attribution", options_.tiles->attribution);
    b += '}';
  }
  b += "]}</script>\n";
  // The coastlines under the roads (coastline.h), as compiled in.
  b += "<script type=\"text/plain\" id=\"road2trk-outline\">\n";
  b += CoastlineText();
  b += "</script>\n";
  out_.Spill();
}

void HtmlMapWriter::BeginTrack(std::string_view name) {
  name_.assign(name);
  ++road_;
  roadVertices_ = 0;
  firstSegment_ = true;
  previousTitle_.clear();
  last_ = {};
  positions_.clear();
  std::string& b = out_.Buffer();
  b += RoadPartStart;
  b += '{';
  AppendMember(b, "n", name);
  b += ",\"c\":\"";
  b += colours_.Next(name);
  b += "\",\"s\":[";
  partBytes_ = 0;
}

void HtmlMapWriter::BeginSegment(std::string_view title) {
  title_.assign(title);
  line_.clear();
}

void HtmlMapWriter::AddVertex(const MapVertex& vertex) {
  ++roadVertices_;
  double latitude = DegreesOf(vertex.latitude);
  double longitude = DegreesOf(vertex.longitude);
  if (view_.IsOutlier(latitude, longitude)) {
    outliers_.Add(road_, name_, latitude, longitude);
  }
  line_.push_back(
      {FixedDegrees(vertex.latitude), FixedDegrees(vertex.longitude)});
}

void HtmlMapWriter::EndSegment() {
  if (thinning_.thinned) DouglasPeuckerWeights(line_, weights_);
  std::size_t positionsBefore = positions_.size();
  std::int64_t kept = 0;
  for (std::size_t i = 0; i < line_.size(); ++i) {
    if (thinning_.thinned && !Kept(weights_[i], thinning_.tolerance)) continue;
    const FixedPoint& p = line_[i];
    AppendVarint(positions_, std::int64_t{p.latitude} - last_.latitude);
    AppendVarint(positions_, std::int64_t{p.longitude} - last_.longitude);
    last_ = p;
    ++kept;
  }
  std::string& b = out_.Buffer();
  std::size_t start = b.size();
  if (!firstSegment_) b += ',';
  firstSegment_ = false;
  // The title: what it shares with the road's previous one, then the rest;
  // then the number of positions.
  SharedStart shared = SharedStartOf(previousTitle_, title_);
  b += '[';
  AppendInteger(b, static_cast<std::int64_t>(shared.units));
  b += ',';
  markup::AppendScriptJsonString(b,
                                 std::string_view(title_).substr(shared.bytes));
  previousTitle_.swap(title_);
  b += ',';
  AppendInteger(b, kept);
  if (options_.parts != nullptr) {
    b += ',';
    AppendInteger(b, options_.plan->partOfSegment[segment_]);
    AddToDataPart();
  }
  ++segment_;
  b += ']';
  partBytes_ +=
      b.size() - start + (positions_.size() - positionsBefore) * 4 / 3;
  if (partBytes_ >= RoadPartBytes) {
    // The road goes on in a new part.
    EndPart();
    b += "}</script>\n";
    b += RoadPartStart;
    b += "{\"s\":[";
    partBytes_ = 0;
    firstSegment_ = true;
  }
  out_.Spill();
}

void HtmlMapWriter::AddToDataPart() {
  if (dataParts_.empty()) {
    dataParts_.resize(options_.plan->partVertices.size());
    for (std::size_t i = 0; i < dataParts_.size(); ++i) {
      dataParts_[i].segmentsLeft = options_.plan->partSegments[i];
    }
  }
  const std::uint32_t part = options_.plan->partOfSegment[segment_];
  DataPart& d = dataParts_[part];
  d.segments += '[';
  AppendInteger(d.segments, segment_);
  d.segments += ',';
  AppendInteger(d.segments, static_cast<std::int64_t>(line_.size()));
  d.segments += "],";
  for (const FixedPoint& p : line_) {
    AppendVarint(d.positions, std::int64_t{p.latitude} - d.last.latitude);
    AppendVarint(d.positions, std::int64_t{p.longitude} - d.last.longitude);
    d.last = p;
    if (!d.any) {
      d.any = true;
      d.southWest = d.northEast = p;
    }
    d.southWest.latitude = std::min(d.southWest.latitude, p.latitude);
    d.southWest.longitude = std::min(d.southWest.longitude, p.longitude);
    d.northEast.latitude = std::max(d.northEast.latitude, p.latitude);
    d.northEast.longitude = std::max(d.northEast.longitude, p.longitude);
  }
  // A part's file is written when it is full or the part is complete, so
  // that only parts still being read are held.
  if (--d.segmentsLeft == 0 || d.positions.size() >= DataFileBytes) {
    WriteDataFile(part);
  }
}

void HtmlMapWriter::WriteDataFile(std::uint32_t part) {
  DataPart& d = dataParts_[part];
  if (d.segments.empty()) return;
  d.segments.pop_back();  // the last ','
  std::string text = "road2trkPart(";
  AppendInteger(text, part);
  text += ",{\"s\":[";
  text += d.segments;
  text += "],\"p\":\"";
  AppendBase64(text, d.positions);
  text += "\"});\n";
  std::string name;
  AppendInteger(name, part);
  name += '-';
  AppendInteger(name, d.files);
  name += ".js";
  if (!partsFailed_ && !options_.parts->Write(name, text)) partsFailed_ = true;
  ++d.files;
  d.segments.clear();
  d.segments.shrink_to_fit();
  d.positions.clear();
  d.positions.shrink_to_fit();
  d.last = {};
}

void HtmlMapWriter::EndPart() {
  std::string& b = out_.Buffer();
  b += "],\"p\":\"";
  AppendBase64(b, positions_);
  b += '"';
  positions_.clear();
}

void HtmlMapWriter::EndTrack() {
  EndPart();
  std::string& b = out_.Buffer();
  b += ",\"v\":";
  AppendInteger(b, static_cast<std::int64_t>(roadVertices_));
  b += "}</script>\n";
  out_.Spill();
}

void HtmlMapWriter::EndDocument() {
  std::string& b = out_.Buffer();
  if (options_.parts != nullptr) {
    // Each data part's box and files.
    b += "<script type=\"application/json\" id=\"road2trk-parts\">[";
    for (std::size_t i = 0; i < dataParts_.size(); ++i) {
      WriteDataFile(static_cast<std::uint32_t>(i));
      const DataPart& d = dataParts_[i];
      if (i > 0) b += ',';
      if (d.any) {
        b += '[' + FixedDecimals(d.southWest.latitude * 1e-7, 7) + ',' +
             FixedDecimals(d.southWest.longitude * 1e-7, 7) + ',' +
             FixedDecimals(d.northEast.latitude * 1e-7, 7) + ',' +
             FixedDecimals(d.northEast.longitude * 1e-7, 7) + ',';
      } else {
        b += "[null,";
      }
      AppendInteger(b, d.files);
      b += ']';
    }
    b += "]</script>\n";
  }
  // The places of outlying vertices: the road (from 0), where, how many.
  b += "<script type=\"application/json\" id=\"road2trk-outliers\">[";
  bool first = true;
  for (const OutlierPlace& o : outliers_.Places()) {
    if (!first) b += ',';
    first = false;
    b += "{\"r\":";
    AppendInteger(b, static_cast<std::int64_t>(o.road - 1));
    b += ",\"la\":" + FixedDecimals(o.Latitude(), 5) +
         ",\"lo\":" + FixedDecimals(o.Longitude(), 5) + ",\"v\":";
    AppendInteger(b, static_cast<std::int64_t>(o.count));
    b += '}';
  }
  b += "]</script>\n<script>\n";
  b += LeafletScript();
  b += "\n</script>\n<script>\n";
  b += PageScript();
  b += "\n</script>\n</body>\n</html>\n";
  out_.Spill();
}

}  // namespace maps
