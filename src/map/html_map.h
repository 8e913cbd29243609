// A web map of road tracks: one HTML file, self-contained, that opens from
// disk in a browser. The page holds the web-map library, its own script and
// style sheets, and the roads as JSON; it loads nothing but the base map's
// tiles, and draws the roads without them.
//
// The roads go into the page as JSON, each in one or more script elements
// of about 256 KiB (parts): {"n": name, "c": colour, "s": [segments],
// "p": positions} starts a road, {"s": [...], "p": ...} continues it, and the
// last part also holds "v", the road's vertices in its file. A segment is
// [shared, "rest", count] (in a map folder with data parts [shared, "rest",
// count, part]): its title is the first `shared` UTF-16 units of
// the road's previous title followed by the rest (a road's arcs mostly
// share all or most of it), and it has `count` positions. "p" holds the
// positions of the part's segments in turn, in base64: latitude then
// longitude in 1e-7 degree (the track files' last digit), each a difference
// from the road's previous vertex (the road's first vertex from zero), as a
// zigzag varint (0, -1, 1, -2 as 0, 1, 2, 3; seven bits a byte from the
// lowest, the high bit set on all bytes but the last): about 5 bytes a
// vertex for roads, which a browser reads far faster than JSON numbers. A
// page holds at most a limit of vertices (2 million): above it every
// segment is thinned by Douglas–Peucker with the smallest tolerance in
// whole centimetres that keeps no more (thinning.h), and the page says so.
//
// A map folder (a page too large for one file) holds the page as its
// index.html, marked as trkexport's (MapFolderMark), with the thinned roads
// as its overview, and every segment at full detail in the data parts of
// its parts/ sub-folder (map_parts.h). A part is one or more script files,
// parts/PART-FILE.js (both numbers from 0), each a call
// road2trkPart(PART, {"s": [[segment, count], ...], "p": positions}): the
// segment's number among all the page's segments, its number of positions,
// and the positions as above, the file's first from zero. The page lists
// each part's box and files in the script element road2trk-parts,
// [[south, west, north, east, files] or [null, files], ...] in degrees.
//
// The view fits the roads as the SVG map does (MapView): roads far from
// where most vertices are do not widen it; they are drawn all the same and
// their places are listed in the page's panel.
//
// Text from the track files (names, titles) is escaped for JSON inside a
// script element (AppendScriptJsonString); the page's script puts it into
// the document as text nodes only.
//
// The page holds the coastlines around Japan (coastline.h) as text, drawn as
// the base map "Outline": the one shown when the tiles cannot be loaded.
// Its texts are in the script, in English and Japanese.
//
// As for the SVG map, the inputs are read twice: HtmlMapSurvey learns the
// view and the thinning, HtmlMapWriter writes. Both take a track file's
// roads, segments and vertices in file order, as plain values.
#ifndef ROAD2TRK_MAP_HTML_MAP_H_
#define ROAD2TRK_MAP_HTML_MAP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_parts.h"
#include "map/map_view.h"
#include "map/outlier_places.h"
#include "map/road_colour.h"
#include "map/thinning.h"
#include "markup/output_stream.h"

namespace maps {

// The most vertices a page holds.
inline constexpr std::uint64_t PageVertexLimit = 2000000;

// A tile server of the user's, beside the built-in base maps.
struct TileServer {
  std::string urlTemplate;  // http(s)://...{z}...{x}...{y}...
  std::string attribution;  // plain text, shown on the map
};

// The element in the head of a map folder's index.html that tells a folder
// trkexport made.
inline constexpr std::string_view MapFolderMark =
    "<meta name=\"trkexport-map\" content=\"folder\">";

struct HtmlMapOptions {
  std::optional<TileServer> tiles;
  std::uint64_t vertexLimit = PageVertexLimit;
  // A map folder's index.html: marked (MapFolderMark); with `parts` and
  // `plan`, every segment also goes at full detail into its part.
  bool folder = false;
  PartFiles* parts = nullptr;
  const PartPlan* plan = nullptr;
};

// The first reading: the view, and every vertex's thinning weight.
class HtmlMapSurvey {
 public:
  // `name`: the road's name in UTF-8.
  void BeginTrack(std::string_view name) { map_.BeginTrack(name); }
  void BeginSegment() { line_.clear(); }
  void AddVertex(const MapVertex& vertex);
  void EndSegment();

  MapView View() const { return map_.View(); }
  // Which data part each segment goes into, for a map folder.
  PartPlan Parts() const { return parts_.Plan(); }
  // How the page is thinned to `limit` vertices; call once, at the end.
  ThinningPlan::Result Thinning(std::uint64_t limit) {
    return plan_.ToleranceFor(limit);
  }

 private:
  MapSurvey map_;
  ThinningPlan plan_;
  PartSurvey parts_;
  std::vector<FixedPoint> line_;
  std::vector<float> weights_;
};

// The second reading: writes the page. BeginDocument, then for every road
// BeginTrack, its segments and EndTrack, then EndDocument.
class HtmlMapWriter {
 public:
  HtmlMapWriter(markup::OutputStream& out, const MapView& view,
                const ThinningPlan::Result& thinning,
                const HtmlMapOptions& options)
      : out_(out), view_(view), thinning_(thinning), options_(options) {}
  void BeginDocument();
  // `name`: the road's name in UTF-8.
  void BeginTrack(std::string_view name);
  // `title`: the segment's title in UTF-8.
  void BeginSegment(std::string_view title);
  void AddVertex(const MapVertex& vertex);
  void EndSegment();
  void EndTrack();
  void EndDocument();
  // False when a data part could not be written (PartFiles tells why).
  bool PartsWritten() const { return !partsFailed_; }

 private:
  // A data part's segments not yet written to its files, and its box.
  struct DataPart {
    std::string segments;   // "[segment,count]," each
    std::string positions;  // as varints
    FixedPoint last;        // the last position in `positions`
    std::uint64_t segmentsLeft = 0;
    std::uint32_t files = 0;
    bool any = false;  // a vertex, so a box
    FixedPoint southWest, northEast;
  };
  // Closes the current part's segments with their positions.
  void EndPart();
  // Adds the segment in line_ to its data part.
  void AddToDataPart();
  // Writes what data part `part` holds as its next file.
  void WriteDataFile(std::uint32_t part);

  markup::OutputStream& out_;
  MapView view_;
  ThinningPlan::Result thinning_;
  HtmlMapOptions options_;
  std::string name_;
  std::uint64_t road_ = 0;
  std::uint64_t roadVertices_ = 0;  // as the file holds them
  bool firstSegment_ = true;        // of the road's current part
  std::size_t partBytes_ = 0;       // written in that part
  FixedPoint last_;                 // the road's last vertex written
  std::string title_;
  std::string previousTitle_;  // of the road's previous segment
  std::vector<FixedPoint> line_;
  std::vector<float> weights_;
  std::string positions_;  // of the current part, as varints
  OutlierPlaces outliers_;
  RoadColours colours_;
  std::vector<DataPart> dataParts_;  // with options_.parts
  std::uint32_t segment_ = 0;        // segments ended
  bool partsFailed_ = false;
};

}  // namespace maps

#endif  // ROAD2TRK_MAP_HTML_MAP_H_
