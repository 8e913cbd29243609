#include "driver/run_batch.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "driver/conversion_pipeline.h"
#include "driver/datum_grid_file.h"
#include "platform/memory_block.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/free_form.h"
#include "textio/record_layout.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "textio/text_record.h"
#include "track/output_folder.h"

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

void WalkSubFolders(RunState& run, textio::FileChannel& console,
                    textio::FileChannel& list) {
  BatchContext& context = run.context;
  ForEachListLine(list, context.subFolderRecord, MaxSubFolders, [&] {
    EchoSubFolder(console, context);
    ProcessSubFolder(
        run,
        ComposeAttributePath(context.folderName(), context.subFolderName()),
        ComposeArcPath(context.folderName(), context.subFolderName()));
  });
}

// A sub-folder list line read ahead, and its conversion.
struct AheadLine {
  textio::TextField record{ListRecordLength};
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
  run->context.answer =
      settings.answer ? *settings.answer : AskForAnswer(console);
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
  folders.Close();
  console.Close();
  RunReport report;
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
