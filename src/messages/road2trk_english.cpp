// road2trk's lines in English: the texts the project's byte-exact checks
// hold, each as it has always been written.
#include "messages/fill.h"
#include "messages/road2trk_text.h"

namespace messages {
namespace {

struct Row {
  RoadText id;
  std::string_view text;
};

constexpr Row Rows[] = {
    {RoadText::TokyoNotice,
     "Tokyo-datum data sets converted without a datum shift: {1} of {2}; their "
     "tracks lie 400 to 500 m from WGS 84 (see --datum-shift)"},
    {RoadText::OutsideGrid,
     "{1} vertices lie outside the grid and got the three-parameter shift"},
    {RoadText::ConvertedBefore,
     "{1} of {2} data sets had been converted into this folder before; their "
     "arcs are now in the track files more than once (see --resume)"},
    {RoadText::MixedShiftsFar,
     "this folder also holds Tokyo-datum tracks converted with {1}; they lie "
     "400 to 500 m from this run's"},
    {RoadText::MixedShiftsNear,
     "this folder also holds Tokyo-datum tracks converted with {1}; they lie "
     "up to about 10 m apart"},
    {RoadText::NoDatumShift, "no datum shift"},
    {RoadText::Summary,
     "{1}, {2} and {3} written to {4} ({5} new, {6} appended to) in {7} s"},
    {RoadText::DataSetOne, "{1} data set"},
    {RoadText::DataSetMany, "{1} data sets"},
    {RoadText::ArcOne, "{1} arc"},
    {RoadText::ArcMany, "{1} arcs"},
    {RoadText::VertexOne, "{1} vertex"},
    {RoadText::VertexMany, "{1} vertices"},
    {RoadText::TrackFileOne, "{1} track file"},
    {RoadText::TrackFileMany, "{1} track files"},
    {RoadText::ResumeOptions,
     "--resume: this folder was converted with {1}, not {2}"},
    {RoadText::ResumeChanged,
     "--resume: {1} data sets have changed since they were converted into this "
     "folder (first: {2}); convert them into a new folder"},
    {RoadText::ResumeNoLog,
     "--resume: {1} holds track files but no run log; nothing can be resumed"},
    {RoadText::ResumeRefusedWrite,
     "--resume: the last run in {1} ended on a refused write; convert into a "
     "new folder"},
    {RoadText::NothingToResume,
     "nothing to resume in {1}; converting everything"},
    {RoadText::AllConverted,
     "all {1} data sets had been converted into this folder before; nothing to "
     "do"},
    {RoadText::LockStanding,
     "cannot lock {1}: {2} stands at {3}; remove it to go on"},
    {RoadText::StandingFolder, "a folder"},
    {RoadText::StandingLink, "a link"},
    {RoadText::StandingNamedPipe, "a named pipe"},
    {RoadText::StandingDevice, "a device"},
    {RoadText::HeldByRun,
     "another run (process {1}) is writing track files in {2}; wait for it to "
     "end"},
    {RoadText::HeldByUnknownRun,
     "another run is writing track files in {1}; wait for it to end"},
    {RoadText::HeldByProgram,
     "another program holds {1} open; close it and run again"},
    {RoadText::LockRefusedJournal,
     "cannot undo the earlier run recorded in {1}: {2} cannot be locked ({3}); "
     "make the folder writable, then run again"},
    {RoadText::Unprotected,
     "cannot lock {1} ({2}); going on without protection against a second run "
     "or a crash"},
    {RoadText::Recovered,
     "an earlier run in this folder ended without finishing; its arcs were "
     "taken back out of {1} track files ({2} removed)"},
    {RoadText::JournalUnusable,
     "cannot undo the earlier run recorded in {1}: {2}; move it away to go on"},
    {RoadText::JournalIsLink, "it is a link"},
    {RoadText::JournalNotRegular, "it is no regular file"},
    {RoadText::JournalOwnerUnknown, "its owner cannot be told"},
    {RoadText::JournalOtherUser, "it belongs to another user"},
    {RoadText::JournalTooLarge, "it is too large to be a journal"},
    {RoadText::JournalLineDamaged, "its line {1} is damaged"},
    {RoadText::JournalNamesStranger,
     "it names {1}, which is no track file of this folder"},
    {RoadText::EntryIsLink, "{1} is a link"},
    {RoadText::EntryNotRegular, "{1} is no regular file"},
    {RoadText::JournalNotRemovable, "it cannot be removed: {1}"},
    {RoadText::RestoreNoAccess,
     "cannot undo the earlier run recorded in {1}: {2}: {3}; give road2trk "
     "access to it and run again"},
    {RoadText::RestoreHeld,
     "cannot undo the earlier run recorded in {1}: {2}: {3}; close the program "
     "that holds it and run again"},
    {RoadText::SystemRefused, "the system refused it"},
    {RoadText::RoadNameLine, "the road name is on line {1} of {2}"},
    {RoadText::FailingRecord, "the failing record is line {1}"},
    {RoadText::NoMeshLine, "the file holds no mesh line"},
    {RoadText::UsageEnd, " (see road2trk --help)"},
    {RoadText::ThreadsValue,
     "--threads takes a whole number from 1 to {1}, not {2}"},
    {RoadText::DatumShiftValue,
     "--datum-shift takes 'helmert' or 'none', not {1}"},
    {RoadText::DatumOptionsExclusive,
     "--datum-shift and --datum-grid exclude each other"},
    {RoadText::DatumGridEmpty, "--datum-grid needs a file name"},
    {RoadText::UnnamedValue, "--unnamed takes 'write' or 'skip', not {1}"},
    {RoadText::OutputEmpty, "--output needs a folder name"},
    {RoadText::SecondFolder, "more than one folder: {1} and {2}"},
    {RoadText::UnknownOption, "unknown option {1}"},
    {RoadText::OptionTakesNoValue, "option {1} takes no value"},
    {RoadText::OptionNeedsValue, "option {1} needs a value ({2})"},
    {RoadText::FolderQuoteKept,
     "no folder {1} (a backslash before the closing quote keeps the quote: "
     "drop the last backslash)"},
    {RoadText::FolderMissing, "folder {1} does not exist"},
    {RoadText::FolderUnreadable, "cannot look at folder {1}: {2}"},
    {RoadText::FolderUnreadableNoReason, "cannot look at folder {1}"},
    {RoadText::NotAFolder, "{1} is no folder"},
    {RoadText::CannotEnterFolder, "cannot enter folder {1}"},
    {RoadText::OutputUnusable, "--output: cannot use folder {1}"},
    {RoadText::Help,
     "Usage: road2trk [--threads N]\r\n"
     "                [--datum-shift helmert|none | --datum-grid FILE]\r\n"
     "                [--unnamed write|skip] [--resume] [--output DIR] "
     "[FOLDER]\r\n"
     "Converts the road-map data sets that FOLDER's dir1.txt lists (by\r\n"
     "default the working folder's) into GPS track files, one per road\r\n"
     "name, written in FOLDER (or DIR). Track files found there are\r\n"
     "appended to; the run log road2trk-runs.txt there says what each\r\n"
     "run converted.\r\n"
     "\r\n"
     "It first asks on the console whether roads without a name go to\r\n"
     "UNKNOWNROAD.trk: answer 1 for yes, 0 for no (or give --unnamed).\r\n"
     "A run that converted Tokyo-datum data sets without a shift says\r\n"
     "so at its end; on a terminal a last line sums up what it wrote.\r\n"
     "\r\n"
     "  FOLDER        the folder that holds dir1.txt (default: the working\r\n"
     "                folder)\r\n"
     "  --threads N   convert sub-folders on N threads, 1 to 64 (default:\r\n"
     "                ROAD2TRK_THREADS, else one per core)\r\n"
     "  --datum-shift helmert|none\r\n"
     "                helmert: move the vertices of Tokyo-datum data sets "
     "to\r\n"
     "                WGS 84 by the three-parameter shift (about 9 m; see\r\n"
     "                README.md, Datums); none: leave them 400 to 500 m "
     "off,\r\n"
     "                as by default, and say nothing of it at the end\r\n"
     "  --datum-grid FILE\r\n"
     "                move them by the Tokyo to JGD2000 mesh grid in its\r\n"
     "                parameter file FILE (about 0.2 m)\r\n"
     "  --unnamed write|skip\r\n"
     "                answer the question beforehand: write is 1, skip 0;\r\n"
     "                nothing is then asked or read from standard input\r\n"
     "  --resume      convert only what the folder's run log "
     "(road2trk-runs.txt)\r\n"
     "                does not hold as converted: after a run that stopped, "
     "the\r\n"
     "                track files end as one uninterrupted run leaves them;\r\n"
     "                without --unnamed, the last run's answer is taken\r\n"
     "  --output DIR  write the track files into the existing folder DIR\r\n"
     "                (taken from where road2trk is started) instead of\r\n"
     "                FOLDER; the lists' paths stay relative to FOLDER\r\n"
     "  --help        show this text\r\n"
     "  --version     show the version\r\n"
     "\r\n"
     "Exit status: 0 done, 3 a bad command line, else the diagnostic (see "
     "README).\r\n"
     "The manual: docs/road2trk.md (in the source and in the release "
     "package)\r\n"
     "To see the tracks on a map: trkexport --to html -o roads.html DIR (see "
     "trkexport --help)\r\n"},
    {RoadText::PauseLine, "Press Enter to close this window.\r\n"},
};
static_assert(RowsInOrder(Rows, RoadTextCount));

}  // namespace

std::string_view EnglishRoadText(RoadText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
