// trkexport's lines in English, as they have always been written.
#include "messages/fill.h"
#include "messages/trkexport_text.h"

namespace messages {
namespace {

struct Row {
  ExportText id;
  std::string_view text;
};

constexpr Row Rows[] = {
    {ExportText::UsageEnd, " (see trkexport --help)"},
    {ExportText::UnknownFormat,
     "unknown format '{1}': gpx, geojson, svg, html, gpkg or kml"},
    {ExportText::BoxValue,
     "--bbox needs WEST,SOUTH,EAST,NORTH in degrees, west to east and south to "
     "north, e.g. 139.6,35.5,139.9,35.8"},
    {ExportText::UnknownOption, "unknown option '{1}'"},
    {ExportText::OptionNeedsFormat,
     "option {1} needs a format: gpx, geojson, svg, html, gpkg or kml"},
    {ExportText::OptionNeedsFile, "option {1} needs a file name"},
    {ExportText::OptionNeedsRoad, "option {1} needs a road name"},
    {ExportText::OptionNeedsBox,
     "option {1} needs WEST,SOUTH,EAST,NORTH in degrees"},
    {ExportText::OptionNeedsValue, "option {1} needs a value"},
    {ExportText::NoFormatForName,
     "no output format: give --to, or -o with a name ending in .gpx, .geojson, "
     ".json, .svg, .html, .gpkg or .kml"},
    {ExportText::NoFormat, "no output format: give --to"},
    {ExportText::NoInput, "no track file or folder given"},
    {ExportText::EmptyOutputName, "empty output file name"},
    {ExportText::GeoPackageNeedsFile,
     "--to gpkg needs -o FILE: a database cannot be written to standard "
     "output"},
    {ExportText::NotOurFolder,
     "-o {1}: a folder trkexport did not make; give a new name"},
    {ExportText::NotAFolder,
     "-o {1}: not a folder; give a new name for the map folder"},
    {ExportText::TilesForHtml,
     "--tiles and --tiles-attribution are for --to html"},
    {ExportText::PerSegmentForGeoJson, "--per-segment is for --to geojson"},
    {ExportText::TilesTogether, "--tiles and --tiles-attribution go together"},
    {ExportText::TilesTemplate,
     "--tiles needs an http(s) URL template with {z}, {x} and {y}"},
    {ExportText::EmptyAttribution, "empty --tiles-attribution"},
    {ExportText::WriteError, "write error: {1}"},
    {ExportText::CannotCreate, "cannot create: {1}"},
    {ExportText::CannotReplace, "cannot replace: {1}"},
    {ExportText::CannotRemoveUnfinished,
     "cannot remove the unfinished output: {1}"},
    {ExportText::NotARegularOutput,
     "not a regular file (leave -o out to write to standard output)"},
    {ExportText::NoTrackFileForRoad, "no track file for road '{1}'"},
    {ExportText::NothingMatches, "nothing matches --road/--bbox"},
    {ExportText::RepeatsSummed,
     "{1} segments in {2} files repeat earlier ones (see --drop-repeats)"},
    {ExportText::RepeatWarning,
     "{1} of {2} segments repeat earlier ones (the same data converted "
     "twice?)"},
    {ExportText::CannotListFolder, "cannot list folder: {1}"},
    {ExportText::NoTrackFiles, "no track files in folder"},
    {ExportText::RunWriting,
     "warning: a run of road2trk is writing track files here; the export may "
     "miss the arcs still being written"},
    {ExportText::NotAFileName, "not a file name"},
    {ExportText::SystemRefused, "the system refused it"},
    {ExportText::DatabaseError, "database error: {1}"},
    {ExportText::Progress, "trkexport: {1} of {2} files, {3} vertices"},
    {ExportText::Interrupted, "interrupted"},
    {ExportText::NoTrackFileHeader, "not a track file (no track file header)"},
    {ExportText::MalformedHeader, "malformed track file header"},
    {ExportText::BlankBeforeSegment, "empty line expected before a segment"},
    {ExportText::TitleExpected, "segment title line expected"},
    {ExportText::BlankAfterTitle, "empty line expected after a segment title"},
    {ExportText::VertexOutOfRange,
     "vertex outside the range of latitude and longitude"},
    {ExportText::MalformedVertex, "malformed vertex line"},
    {ExportText::EmptyTrackFile, "empty file, not a track file"},
    {ExportText::EndsInHeader, "file ends inside its header"},
    {ExportText::EndsInSegmentHeader, "file ends inside a segment header"},
    {ExportText::CannotOpen, "cannot open: {1}"},
    {ExportText::LineTooLong, "line too long"},
    {ExportText::ReadError, "read error: {1}"},
    {ExportText::CutLastLine,
     "the last line is cut short (the file ends without CR LF)"},
    {ExportText::Help,
     "Usage: trkexport [--to gpx|geojson|svg|html|gpkg|kml] [-o FILE|DIR]\n"
     "                 [--drop-repeats] [--road NAME]... [--bbox W,S,E,N]\n"
     "                 [--per-segment] [--verbose]\n"
     "                 [--tiles URL-TEMPLATE --tiles-attribution TEXT] "
     "PATH...\n"
     "Writes the road tracks of road2trk's track files as GPX 1.1, as "
     "GeoJSON,\n"
     "as an SVG map, as a web map page or map folder, as a GeoPackage or as\n"
     "KML.\n"
     "\n"
     "  PATH              a track file, or a folder: its *.trk files in name\n"
     "                    order\n"
     "  --to FORMAT       gpx: one track per file, one segment per arc\n"
     "                    geojson: one MultiLineString feature per file\n"
     "                    svg: a map of every road over the coastlines,\n"
     "                    far-off roads marked at its edge\n"
     "                    html: one self-contained page, the roads over a\n"
     "                    base map (GSI tiles, the coastlines, or none)\n"
     "                    gpkg: a GeoPackage, one line feature per segment\n"
     "                    with its road, number, title and file, and a\n"
     "                    spatial index; needs -o\n"
     "                    kml: a folder and a placemark per file, one line\n"
     "                    per segment, in the road's colour on the maps\n"
     "  --per-segment     (geojson) one LineString feature per segment, its\n"
     "                    properties road, title, number (the road number\n"
     "                    at the title's end, or null) and index (its place\n"
     "                    in the file, from 0)\n"
     "  --tiles URL-TEMPLATE  (html) a tile server of your own as a further\n"
     "                    base map, e.g. https://host/{z}/{x}/{y}.png\n"
     "  --tiles-attribution TEXT  (html) the text its terms ask to show on\n"
     "                    the map; needed with --tiles\n"
     "  -o, --output FILE write FILE whole (nothing is left under its name\n"
     "                    on a failure) instead of standard output; without\n"
     "                    --to, FILE's extension names the format: .gpx,\n"
     "                    .geojson or .json, .svg, .html, .gpkg, .kml\n"
     "  -o, --output DIR  (html or no --to) a map folder for roads too many\n"
     "                    for one page: DIR/index.html opens offline, the\n"
     "                    roads thinned at first and in full detail close\n"
     "                    up (from DIR/parts); DIR is a name ending in / or\n"
     "                    without an extension, or a folder trkexport made,\n"
     "                    which is made again; no other folder is replaced\n"
     "  --road NAME       only the road NAME, the name of its track files\n"
     "                    without .trk (full-width and half-width letters,\n"
     "                    digits and kana alike); may be given again for\n"
     "                    more roads\n"
     "  --bbox W,S,E,N    only the segments with a vertex in this box, each\n"
     "                    whole (degrees: west, south, east, north, e.g.\n"
     "                    139.6,35.5,139.9,35.8)\n"
     "  --drop-repeats    export a segment that repeats an earlier one of its\n"
     "                    file (same title and points) only once\n"
     "  --verbose         name every file with repeats, however many\n"
     "  -h, --help        show this text\n"
     "  --version         show the version\n"
     "\n"
     "A file with such repeats (the same data converted twice) is named on\n"
     "standard error with their count; past 10 such files, one line sums\n"
     "them up instead (--verbose names each).\n"
     "\n"
     "Exit status: 0 done, 1 an input or the output failed, 3 a bad command\n"
     "line, 130 interrupted (Ctrl-C).\n"
     "The manual: docs/trkexport.md (in the source and in the release "
     "package)\n"},
};
static_assert(RowsInOrder(Rows, ExportTextCount));

}  // namespace

std::string_view EnglishExportText(ExportText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
