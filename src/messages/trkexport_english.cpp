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
};
static_assert(RowsInOrder(Rows, ExportTextCount));

}  // namespace

std::string_view EnglishExportText(ExportText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
