// road2trk's own lines on the console and standard error, in the console's
// language (language.h): one table per language, road2trk_english.cpp and
// road2trk_japanese.cpp, a row for each text below. A text's places {1},
// {2}, ... are filled by Fill (fill.h); numbers come laid out by the caller,
// the same in every language. The numbered diagnostics' first lines and the
// question are not here: they read the same in every language.
#ifndef ROAD2TRK_MESSAGES_ROAD2TRK_TEXT_H_
#define ROAD2TRK_MESSAGES_ROAD2TRK_TEXT_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "messages/language.h"

namespace messages {

enum class RoadText {
  // The run's end (in this order).
  TokyoNotice,      // {1} of {2} data sets
  OutsideGrid,      // {1} vertices
  ConvertedBefore,  // {1} of {2} data sets
  MixedShiftsFar,   // {1}: the other run's shift in words
  MixedShiftsNear,  // {1} as above
  NoDatumShift,     // a shift in words
  Summary,          // {1} to {4}: the counted things below; {5} new,
                    // {6} appended to, {7} seconds
  DataSetOne,
  DataSetMany,
  ArcOne,
  ArcMany,
  VertexOne,
  VertexMany,
  TrackFileOne,
  TrackFileMany,
  // --resume.
  ResumeOptions,       // {1} logged, {2} given
  ResumeChanged,       // {1} data sets, {2} the first
  ResumeNoLog,         // {1} folder
  ResumeRefusedWrite,  // {1} folder
  NothingToResume,     // {1} folder
  AllConverted,        // {1} data sets
  // The output folder's lock and journal.
  LockStanding,  // {1} folder, {2} what stands, {3} the lock's name
  StandingFolder,
  StandingLink,
  StandingNamedPipe,
  StandingDevice,
  HeldByRun,           // {1} process, {2} folder
  HeldByUnknownRun,    // {1} folder
  HeldByProgram,       // {1} the lock file
  LockRefusedJournal,  // {1} journal, {2} folder, {3} why
  Unprotected,         // {1} folder, {2} why
  Recovered,           // {1} track files, {2} of them removed
  JournalUnusable,     // {1} journal, {2} one of the reasons below
  JournalIsLink,
  JournalNotRegular,
  JournalOwnerUnknown,
  JournalOtherUser,
  JournalTooLarge,
  JournalLineDamaged,    // {1} line
  JournalNamesStranger,  // {1} name
  EntryIsLink,           // {1} name
  EntryNotRegular,       // {1} name
  JournalNotRemovable,   // {1} why
  RestoreNoAccess,       // {1} journal, {2} file, {3} why
  RestoreHeld,           // {1} journal, {2} file, {3} why
  SystemRefused,
  // A severe diagnostic's second line, where it is road2trk's own.
  RoadNameLine,   // {1} line, {2} file
  FailingRecord,  // {1} line
  NoMeshLine,
  // The command line.
  UsageEnd,  // after every usage error
  ThreadsValue,
  DatumShiftValue,
  DatumOptionsExclusive,
  DatumGridEmpty,
  UnnamedValue,
  OutputEmpty,
  SecondFolder,
  UnknownOption,
  OptionTakesNoValue,
  OptionNeedsValue,
  FolderQuoteKept,
  FolderMissing,
  FolderUnreadable,
  FolderUnreadableNoReason,
  NotAFolder,
  CannotEnterFolder,
  OutputUnusable,
  Help,
  // Both programs: the last line in a console window of their own.
  PauseLine,
  Count
};
inline constexpr std::size_t RoadTextCount =
    static_cast<std::size_t>(RoadText::Count);

// The text in `language` (UTF-8).
std::string_view Text(RoadText id, Language language);
// The text in the console's language (UTF-8).
std::string_view Text(RoadText id);
// The text in the console's language, its places filled: UTF-8, for lines
// written as UTF-8 (the usage errors).
std::string Line(RoadText id,
                 std::initializer_list<std::string_view> values = {});
// The same in the console's encoding (platform::ConsoleText), for the lines
// written as the bytes they are beside names in the console's encoding (the
// run's notes and refusals, a diagnostic's second line); the values are
// put in as they are.
std::string ConsoleLine(RoadText id,
                        std::initializer_list<std::string_view> values = {});

// Implementation details follow.
std::string_view EnglishRoadText(RoadText id);
std::string_view JapaneseRoadText(RoadText id);

}  // namespace messages

#endif  // ROAD2TRK_MESSAGES_ROAD2TRK_TEXT_H_
