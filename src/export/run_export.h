// trkexport's export: reads track files and writes them as GPX, GeoJSON, an
// SVG map, a web map page, a GeoPackage or KML, to standard output or to a
// file written whole (a GeoPackage to a file only).
// The command line that asks for it is trkexport's
// (app/trkexport/command_line.h):
//
//   trkexport [--to gpx|geojson|svg|html|gpkg|kml] [-o FILE]
//             [--drop-repeats] [--road NAME]... [--bbox W,S,E,N]
//             [--per-segment] [--verbose]
//             [--tiles URL-TEMPLATE --tiles-attribution TEXT] PATH...
//
// A PATH is a track file or a folder (its *.trk files in name order). With
// -o the output goes to a new file beside FILE that is renamed to FILE at
// the end, so FILE is never left half written; on a failure it is removed.
#ifndef ROAD2TRK_EXPORT_RUN_EXPORT_H_
#define ROAD2TRK_EXPORT_RUN_EXPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/track_filter.h"
#include "map/html_map.h"

namespace trkexport {

enum class Format { Gpx, GeoJson, Svg, Html, GeoPackage, Kml };

// What an export is asked for, as the command line checked it: a format,
// at least one path, an output file name that is not empty, and the tile
// server and per-segment features only with the format that has them.
struct Options {
  std::optional<Format> format;
  std::optional<std::string> output;  // -o; none: standard output
  bool mapFolder = false;  // -o names a map folder (Html; map_folder.h)
  std::optional<std::string> tiles;  // with tilesAttribution, for Html
  std::optional<std::string> tilesAttribution;
  std::vector<std::string> paths;
  std::vector<std::string> roads;  // --road: only these roads
  std::optional<BoundingBox> box;  // --bbox: only segments in it
  bool dropRepeats = false;
  bool perSegment = false;  // for GeoJson
  bool verbose = false;     // every file with repeats named
  // The most vertices a page holds (not on the command line: tests make
  // map folders with data parts from small trees).
  std::uint64_t pageVertexLimit = maps::PageVertexLimit;
};

// Runs the export `options` ask for and returns the exit status
// (ExitStatus); failures are reported on standard error.
int RunExport(const Options& options);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_RUN_EXPORT_H_
