// trkexport's lines on standard error and its help, in the console's
// language (language.h): one table per language, trkexport_english.cpp and
// trkexport_japanese.cpp, a row for each text below; places and numbers as
// in road2trk_text.h. UTF-8: the platform writes trkexport's messages.
#ifndef ROAD2TRK_MESSAGES_TRKEXPORT_TEXT_H_
#define ROAD2TRK_MESSAGES_TRKEXPORT_TEXT_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "messages/language.h"

namespace messages {

enum class ExportText {
  // The command line.
  UsageEnd,       // after every usage error
  UnknownFormat,  // {1} the value
  BoxValue,
  UnknownOption,      // {1} the argument
  OptionNeedsFormat,  // {1} the option, as those below
  OptionNeedsFile,
  OptionNeedsRoad,
  OptionNeedsBox,
  OptionNeedsValue,
  NoFormatForName,
  NoFormat,
  NoInput,
  EmptyOutputName,
  GeoPackageNeedsFile,
  NotOurFolder,  // {1} -o's name: a folder trkexport did not make
  NotAFolder,    // {1} -o's name: a file where the map folder would go
  TilesForHtml,
  PerSegmentForGeoJson,
  TilesTogether,
  TilesTemplate,
  EmptyAttribution,
  // Inputs and output.
  WriteError,              // {1} why
  CannotCreate,            // {1} why
  CannotReplace,           // {1} why
  CannotRemoveUnfinished,  // {1} why
  NotARegularOutput,
  NoTrackFileForRoad,  // {1} road
  NothingMatches,
  RepeatsSummed,     // {1} segments, {2} files
  RepeatWarning,     // {1} of {2} segments
  CannotListFolder,  // {1} why
  NoTrackFiles,
  RunWriting,
  NotAFileName,
  SystemRefused,
  DatabaseError,  // {1} the database's words
  Progress,       // {1} of {2} files, {3} vertices
  Interrupted,
  // A track file that cannot be read (trackformat/track_reader.h), after its
  // name and line.
  NoTrackFileHeader,
  MalformedHeader,
  BlankBeforeSegment,
  TitleExpected,
  BlankAfterTitle,
  VertexOutOfRange,
  MalformedVertex,
  EmptyTrackFile,
  EndsInHeader,
  EndsInSegmentHeader,
  CannotOpen,  // {1} the system's words
  LineTooLong,
  ReadError,  // {1} the system's words
  CutLastLine,
  // --help, whole: lines end in LF and fit 80 columns (a full-width
  // character takes two).
  Help,
  Count
};
inline constexpr std::size_t ExportTextCount =
    static_cast<std::size_t>(ExportText::Count);

// The text in `language`, and in the console's language (UTF-8).
std::string_view Text(ExportText id, Language language);
std::string_view Text(ExportText id);
// The text in the console's language, its places filled.
std::string Line(ExportText id,
                 std::initializer_list<std::string_view> values = {});

// Implementation details follow.
std::string_view EnglishExportText(ExportText id);
std::string_view JapaneseExportText(ExportText id);

}  // namespace messages

#endif  // ROAD2TRK_MESSAGES_TRKEXPORT_TEXT_H_
