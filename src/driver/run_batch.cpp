#include "driver/run_batch.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/conversion_pipeline.h"
#include "driver/datum_grid_file.h"
#include "driver/resume_plan.h"
#include "messages/road2trk_text.h"
#include "platform/memory_block.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_layout.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "textio/text_record.h"
#include "track/output_folder.h"
#include "track/run_log.h"

namespace driver {
namespace {

using textio::LayoutItem;
using textio::Literal;

// Open files the table is made room for before the workers start, at most
// (half a megabyte of table on a 64-bit system): a run that holds more
// grows it further as it goes.
constexpr std::size_t MostFilesReserved = std::size_t{1} << 16;

// The start-up dialogue, in Shift-JIS (code page 932):
//   名前のない道路をUNKNOWNROAD.trkに出力しますか？
//   　注意：出力する場合は相当な時間がかかります。
//   (one blank)
//   　出力する(1) 出力しない(0)   (0-1) >>  (no line end)
constexpr LayoutItem Question[] = {
    textio::RecordBreak,
    Literal("\x96\xBC\x91O\x82\xCC\x82\xC8\x82\xA2\x93\xB9\x98H\x82\xF0"
            "UNKNOWNROAD.trk\x82\xC9\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7"
            "\x82\xA9\x81H")};
constexpr LayoutItem Warning[] = {
    Literal("\x81@\x92\x8D\x88\xD3\x81"
            "F\x8Fo\x97\xCD\x82\xB7\x82\xE9\x8F\xEA\x8D\x87\x82\xCD\x91\x8A"
            "\x93\x96\x82\xC8\x8E\x9E\x8A\xD4\x82\xAA\x82\xA9\x82\xA9\x82\xE8"
            "\x82\xDC\x82\xB7\x81"
            "B")};
constexpr LayoutItem BlankLine[] = {Literal(" ")};
constexpr LayoutItem Prompt[] = {
    Literal("\x81@\x8Fo\x97\xCD\x82\xB7\x82\xE9(1) \x8Fo\x97\xCD\x82\xB5\x82"
            "\xC8\x82\xA2(0)   (0-1) >> "),
    textio::NoLineEnd};
constexpr LayoutItem FolderEcho[] = {textio::TextColumns(40)};
constexpr LayoutItem SubFolderEcho[] = {textio::SkipColumns(2),
                                        textio::TextColumns(40)};

// The parts joined in a 160-byte field, without its trailing blanks.
std::string ComposePath(std::initializer_list<std::string_view> parts) {
  std::string path;
  for (std::string_view part : parts) path += part;
  if (path.size() > PathLength) path.resize(PathLength);
  path.resize(textio::TrimmedRight(path).size());
  return path;
}

std::int32_t AskForAnswer(textio::FileChannel& console) {
  textio::WriteRecords(console, Question);
  textio::WriteRecords(console, Warning);
  textio::WriteRecords(console, BlankLine);
  textio::WriteRecords(console, Prompt);
  textio::FileChannel input(textio::ConsoleInputUnit);
  input.AttachConsoleInput();
  textio::RecordSource source(input);
  std::int32_t answer = 0;  // a null answer stays 0
  const textio::FreeFormItem item[] = {textio::FreeFormItem::Integer(answer)};
  textio::ReadFreeForm(source, item);
  input.Close();
  return answer;
}

// Reads the list open on `list` line by line into `record`, at most `limit`
// lines, and calls `visit` after each; returns at the end of the list.
template <typename Visit>
void ForEachListLine(textio::FileChannel& list, textio::TextField& record,
                     int limit, Visit&& visit) {
  textio::RecordSource source(list);
  for (int n = 0; n < limit; ++n) {
    if (!textio::TryReadTextRecord(source, record.span())) return;
    visit();
  }
}

void EchoSubFolder(textio::FileChannel& console, const BatchContext& context) {
  const textio::LayoutValue echo[] = {context.subFolderRecord.view()};
  textio::WriteRecords(console, SubFolderEcho, echo);
}

// The data set met last, in the order, as `step` says.
void TakeSubFolder(RunState& run, const ResumeStep& step,
                   std::string_view attributePath, std::string_view arcPath) {
  switch (step.kind) {
    case ResumeStep::Skip:
      SkipSubFolder(run, attributePath);
      break;
    case ResumeStep::FromArc:
      ProcessSubFolder(run, attributePath, arcPath, step.arcs);
      break;
    case ResumeStep::Convert:
      ProcessSubFolder(run, attributePath, arcPath);
      break;
  }
}

void WalkSubFolders(RunState& run, textio::FileChannel& console,
                    textio::FileChannel& list) {
  BatchContext& context = run.context;
  ForEachListLine(list, context.subFolderRecord, MaxSubFolders, [&] {
    EchoSubFolder(console, context);
    run.log.Meet(context.folderName(), context.subFolderName());
    TakeSubFolder(
        run, run.resume.Next(context.folderName(), context.subFolderName()),
        ComposeAttributePath(context.folderName(), context.subFolderName()),
        ComposeArcPath(context.folderName(), context.subFolderName()));
  });
}

// A sub-folder list line read ahead, and its conversion; none for a data
// set that --resume skips or converts in part: that one is taken in its
// turn on this thread, where the selector and the track files are the
// run's.
struct AheadLine {
  textio::TextField record{ListRecordLength};
  ResumeStep step;
  std::shared_ptr<ConversionPipeline::Job> job;
};

// WalkSubFolders with the sub-folders converted ahead: the same echo lines,
// files and diagnostics in the same order.
void WalkSubFoldersAhead(RunState& run, textio::FileChannel& console,
                         textio::FileChannel& list,
                         ConversionPipeline& pipeline) {
  textio::RecordSource source(list);
  BatchContext& context = run.context;
  std::deque<AheadLine> ahead;
  int taken = 0;
  bool listEnded = false;
  // A line that could not be read is reported when its turn comes.
  std::optional<textio::CapturedDiagnostic> listFailure;
  auto readAhead = [&] {
    while (!listEnded && !listFailure && taken < MaxSubFolders &&
           ahead.size() < static_cast<std::size_t>(pipeline.window())) {
      AheadLine line;
      listFailure = textio::CaptureDiagnostic([&] {
        listEnded = !textio::TryReadTextRecord(source, line.record.span());
      });
      if (listEnded || listFailure) return;
      ++taken;
      std::string_view sub = line.record.UpToFirstBlank();
      line.step = run.resume.Next(context.folderName(), sub);
      if (line.step.kind != ResumeStep::Convert) {
        ahead.push_back(std::move(line));
        continue;
      }
      line.job =
          pipeline.Submit({ComposeAttributePath(context.folderName(), sub),
                           ComposeArcPath(context.folderName(), sub),
                           std::string(context.folderName()), std::string(sub),
                           context.WritesUnnamedRoads(), context.datumShift});
      ahead.push_back(std::move(line));
    }
  };
  readAhead();
  while (!ahead.empty()) {
    context.subFolderRecord = ahead.front().record;
    EchoSubFolder(console, context);
    run.log.Meet(context.folderName(), context.subFolderName());
    if (!ahead.front().job) {
      TakeSubFolder(
          run, ahead.front().step,
          ComposeAttributePath(context.folderName(), context.subFolderName()),
          ComposeArcPath(context.folderName(), context.subFolderName()));
      ahead.pop_front();
      readAhead();
      continue;
    }
    const PreparedSubFolder& prepared = pipeline.Await(*ahead.front().job);
    const ConversionPipeline::Job& job = *ahead.front().job;
    // Names resolved now as the worker resolved them: no entry the run
    // created since (a track file) changed the paths.
    if (prepared.ready &&
        platform::NativeInputPath(job.work.attributePath) ==
            prepared.attributeFile &&
        platform::NativeInputPath(job.work.arcPath) == prepared.arcFile) {
      CommitSubFolder(run, prepared);
    } else {
      ProcessSubFolder(run, job.work.attributePath, job.work.arcPath);
    }
    pipeline.Recycle(*ahead.front().job);
    ahead.pop_front();
    readAhead();
  }
  if (listFailure) textio::FailRun(*listFailure);
}

// The output folder as the lines about it show it: absolute, without the
// separator after it but for a root.
std::string FolderShown(std::string_view folder) {
  std::string shown = platform::FullPathName(folder.empty() ? "." : folder);
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (shown.size() > 1 && separator(shown.back()) &&
      !separator(shown[shown.size() - 2]) && shown[shown.size() - 2] != ':') {
    shown.pop_back();
  }
  return shown;
}

bool HoldsTrackFiles(std::string_view folder) {
  std::vector<std::string> names;
  if (platform::ListFolderFiles(folder.empty() ? "." : folder, names) !=
      platform::SystemError::None) {
    return false;
  }
  for (const std::string& name : names) {
    if (name.size() > 4 &&
        std::equal(name.end() - 4, name.end(), ".trk", [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
        })) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void RefuseResume(messages::RoadText why,
                               std::initializer_list<std::string_view> values) {
  textio::RefuseRun(messages::ConsoleLine(why, values) +
                        messages::ConsoleLine(messages::RoadText::UsageEnd),
                    textio::UsageErrorStatus);
}

// An option as the refusal of different options names it.
std::string AnswerInWords(std::int32_t answer) {
  return answer == 1 ? "--unnamed write" : "--unnamed skip";
}
std::string ShiftInWords(track::LoggedShift shift, std::string_view gridFile,
                         bool stated) {
  switch (shift) {
    case track::LoggedShift::Helmert:
      return "--datum-shift helmert";
    case track::LoggedShift::Grid:
      return "--datum-grid " +
             track::UnescapeLogText(gridFile).value_or(std::string(gridFile));
    case track::LoggedShift::None:
      break;
  }
  return stated ? "--datum-shift none"
                : messages::ConsoleLine(messages::RoadText::NoDatumShift);
}

// --resume, before anything is asked, read or written: ends the run when it
// may not resume, or when nothing is left to do; else the plan, and
// `answer` the most recent run's when none was given.
ResumePlan PlanResume(const RunSettings& settings, const track::RunLog& logged,
                      std::optional<std::int32_t>& answer) {
  const std::string& folder = settings.outputFolder;
  if (logged.entries.empty()) {
    if (HoldsTrackFiles(folder)) {
      RefuseResume(messages::RoadText::ResumeNoLog, {FolderShown(folder)});
    }
    textio::WriteNote(messages::ConsoleLine(messages::RoadText::NothingToResume,
                                            {FolderShown(folder)}));
    return ResumePlan();
  }
  if (track::LastRunRefusedWrite(logged)) {
    RefuseResume(messages::RoadText::ResumeRefusedWrite, {FolderShown(folder)});
  }
  const track::RunLogEntry& last = logged.entries.back();
  track::LoggedShift shift = track::LoggedShift::None;
  std::string gridFile;
  if (settings.datumShift == geodesy::DatumShiftMethod::GeocentricTranslation) {
    shift = track::LoggedShift::Helmert;
  } else if (settings.datumShift == geodesy::DatumShiftMethod::Grid) {
    shift = track::LoggedShift::Grid;
    gridFile = track::EscapeLogText(settings.datumGridFile);
  }
  std::string before;
  std::string now;
  auto differs = [&](std::string loggedText, std::string givenText) {
    before += (before.empty() ? "" : " ") + loggedText;
    now += (now.empty() ? "" : " ") + givenText;
  };
  if (answer && (*answer == 1) != (last.answer == 1)) {
    differs(AnswerInWords(last.answer), AnswerInWords(*answer));
  }
  if (shift != last.shift ||
      (shift == track::LoggedShift::Grid && gridFile != last.gridFile)) {
    differs(ShiftInWords(last.shift, last.gridFile, false),
            ShiftInWords(shift, gridFile, settings.datumShiftStated));
  }
  if (!before.empty()) {
    RefuseResume(messages::RoadText::ResumeOptions, {before, now});
  }
  if (!answer) answer = last.answer;
  const ResumeSurvey survey = SurveyResume(logged);
  if (survey.changed > 0) {
    RefuseResume(messages::RoadText::ResumeChanged,
                 {std::to_string(survey.changed), survey.firstChanged});
  }
  if (survey.listsRead && survey.dataSets > 0 &&
      survey.complete == survey.dataSets) {
    textio::RefuseRun(messages::ConsoleLine(messages::RoadText::AllConverted,
                                            {std::to_string(survey.dataSets)}),
                      0);
  }
  return ResumePlan(logged);
}

}  // namespace

std::string ComposeSubFolderListPath(std::string_view folderName) {
  return ComposePath({folderName, "\\\\", "dir2.txt"});
}

std::string ComposeAttributePath(std::string_view folderName,
                                 std::string_view subFolderName) {
  return ComposePath({folderName, "\\", subFolderName, "\\road\\road.atr"});
}

std::string ComposeArcPath(std::string_view folderName,
                           std::string_view subFolderName) {
  return ComposePath({folderName, "\\", subFolderName, "\\road\\roadntwk.arc"});
}

RunReport RunBatch(const RunSettings& settings) {
  platform::InstallInterruptHandlers();
  textio::FileChannel console(textio::ConsoleOutputUnit);
  console.AttachConsoleOutput();
  // The folder the track files go into is this run's alone, and what an
  // earlier run left unfinished there is taken back, before anything is
  // asked.
  track::TakeOutputFolder(settings.outputFolder);
  // What the folder's run log held before this run.
  std::string logPath = track::RunLogPath(settings.outputFolder);
  track::RunLog logged = track::ReadRunLog(logPath);
  std::optional<std::int32_t> answer = settings.answer;
  ResumePlan resume;
  if (settings.resume) resume = PlanResume(settings, logged, answer);
  const std::string startedAt =
      track::FormatStartTime(std::chrono::system_clock::now());
  const int threads =
      settings.threads > 0 ? settings.threads : ConfiguredThreads();
  // The run state holds the name table and its storage for the whole run.
  // Each worker holds one road file open at a time.
  const std::size_t workerFiles =
      threads == 1 ? 0 : static_cast<std::size_t>(threads);
  const std::size_t trackFiles =
      track::TrackFiles::DefaultCapacity(workerFiles);
  auto run = std::make_unique<RunState>(trackFiles);
  // Before the workers start: the table of open files grows to what the run
  // may hold (grown while they run, every step would wait for each of
  // them), and the segment buffers they free go back to the system, not to
  // the heap of the thread that freed them.
  if (threads > 1) {
    platform::ReserveOpenFiles(std::min(
        trackFiles + track::ReservedFiles + workerFiles, MostFilesReserved));
    platform::HandLargeBlocksBack(MinSegmentBytes);
  }
  if (!settings.outputFolder.empty()) {
    run->files.SetFolder(settings.outputFolder);
  }
  run->resume = std::move(resume);
  run->log.Open(std::move(logPath), std::move(logged), startedAt,
                settings.datumShift, settings.datumGridFile);
  // A run that ends early still logs what it converted.
  RecordAtRunEnd recording(run->log, run->files);
  run->context.answer = answer ? *answer : AskForAnswer(console);
  run->log.SetAnswer(run->context.answer);
  const auto started = std::chrono::steady_clock::now();
  // The grid is read once, after the answer and before the lists; it lives
  // until every worker has stopped.
  geodesy::DatumGrid grid;
  if (settings.datumShift == geodesy::DatumShiftMethod::Grid) {
    grid = ReadDatumGrid(settings.datumGridFile);
    run->context.datumShift = {geodesy::DatumShiftMethod::Grid, &grid};
  } else {
    run->context.datumShift = {settings.datumShift, nullptr};
  }

  textio::FileChannel folders(FolderListUnit);
  folders.OpenInput("dir1.txt");
  textio::FileChannel subFolders(SubFolderListUnit);
  BatchContext& context = run->context;
  // Workers start with the first list and stop when the run ends, however
  // it ends.
  std::optional<ConversionPipeline> pipeline;
  ForEachListLine(folders, context.folderRecord, MaxFolders, [&] {
    const textio::LayoutValue echo[] = {context.folderRecord.view()};
    textio::WriteRecords(console, FolderEcho, echo);
    subFolders.OpenInput(platform::NativeInputPath(
        ComposeSubFolderListPath(context.folderName())));
    if (threads == 1) {
      WalkSubFolders(*run, console, subFolders);
    } else {
      if (!pipeline) pipeline.emplace(threads, ConfiguredWindow(threads));
      WalkSubFoldersAhead(*run, console, subFolders, *pipeline);
    }
    subFolders.Close();
  });
  run->files.CloseAll();
  const std::size_t peakHeld =
      run->files.PeakHeldBytes() + (pipeline ? pipeline->PeakHeldBytes() : 0);
  assert(peakHeld <= HeldBytesBound);
  // Every arc is in its file: the log may say so.
  (void)run->log.Append(/*failing=*/false);
  folders.Close();
  console.Close();
  RunReport report;
  report.runLogNotes = run->log.ClosingNotes();
  report.dataSets = run->dataSets;
  if (settings.datumShift == geodesy::DatumShiftMethod::None) {
    report.unshiftedTokyoDataSets = run->besselDataSets;
  }
  report.verticesOutsideGrid = run->verticesOutsideGrid;
  report.peakHeldBytes = peakHeld;
  report.written = run->files.counts();
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  return report;
}

}  // namespace driver
