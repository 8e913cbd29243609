#include "driver/resume_plan.h"

#include <algorithm>
#include <optional>

#include "driver/arc_file.h"
#include "driver/convert_arcs.h"
#include "driver/road_attributes.h"
#include "driver/run_batch.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/input_digest.h"
#include "textio/record_source.h"
#include "textio/text_field.h"
#include "textio/text_record.h"

namespace driver {
namespace {

// The data set's road files read as the run reads them, up to arc `arcs`
// (all of them when none): the digest of what was read and the files'
// sizes; nothing when they cannot be read that far.
std::optional<track::RoadFilesDigest> ReadAgain(
    std::string_view folder, std::string_view subFolder,
    std::optional<std::uint64_t> arcs) {
  textio::InputDigest digest;
  track::RoadFilesDigest files;
  bool reached = false;
  const std::optional<textio::CapturedDiagnostic> failure =
      textio::CaptureDiagnostic([&] {
        textio::FileChannel roadFile(RoadFileUnit);
        roadFile.DigestInto(&digest);
        platform::FileSize size;
        if (!roadFile.OpenInputIfExists(platform::NativeInputPath(
                ComposeAttributePath(folder, subFolder)))) {
          return;
        }
        files.attributeSize = roadFile.Size(size) ? size.size : 0;
        RoadAttributes attributes;
        (void)ReadRoadAttributes(roadFile, attributes);
        roadFile.Close();
        if (!roadFile.OpenInputIfExists(
                platform::NativeInputPath(ComposeArcPath(folder, subFolder)))) {
          return;
        }
        files.arcSize = roadFile.Size(size) ? size.size : 0;
        ArcFile file(roadFile, 0, 0);
        const std::int64_t records = ReadArcFileHeader(file).recordCount;
        const std::int64_t last =
            arcs ? std::min(static_cast<std::int64_t>(*arcs), records)
                 : records;
        std::int64_t k = 0;
        for (; k < last; ++k) {
          roadFile.MarkDigest(k);
          std::optional<RoadArc> arc = ReadNextArc(file);
          if (!arc) break;
          for (std::int32_t i = 0; i < arc->vertexCount; ++i) {
            (void)ReadNextVertex(file);
          }
        }
        roadFile.MarkDigest(k);
        roadFile.Close();
        reached = !arcs || static_cast<std::uint64_t>(k) == *arcs;
      });
  if (failure || !reached) return std::nullopt;
  files.xxh3 = digest.AtMark();
  return files;
}

bool Unchanged(const ResumeStep& step,
               const std::optional<track::RoadFilesDigest>& now) {
  if (!now) return false;
  return now->xxh3 == step.digest.xxh3 &&
         now->attributeSize == step.digest.attributeSize &&
         (step.kind == ResumeStep::FromArc ||
          now->arcSize == step.digest.arcSize);
}

}  // namespace

ResumePlan::ResumePlan(const track::RunLog& log) : active_(true) {
  for (const track::RunLogEntry& e : log.entries) {
    // A run that ended on a refused write says nothing of how far it got.
    if (e.refusedWrite) continue;
    Logged& logged = logged_[{e.folder, e.subFolder}];
    if (!e.arcs) {
      ++logged.completeCount;
      logged.completeDigest = e.digest;
      continue;
    }
    auto& inPart = logged.inPart[e.occurrence];
    if (*e.arcs >= inPart.first) inPart = {*e.arcs, e.digest};
  }
}

ResumeStep ResumePlan::Next(std::string_view folder,
                            std::string_view subFolder) {
  const std::uint32_t occurrence =
      ++met_[{std::string(folder), std::string(subFolder)}];
  ResumeStep step;
  auto found = logged_.find(
      {track::EscapeLogName(folder), track::EscapeLogName(subFolder)});
  if (!active_ || found == logged_.end()) return step;
  const Logged& logged = found->second;
  if (logged.completeCount >= occurrence) {
    step.kind = ResumeStep::Skip;
    step.digest = logged.completeDigest;
    return step;
  }
  auto inPart = logged.inPart.find(occurrence);
  if (inPart != logged.inPart.end() && inPart->second.first > 0) {
    step.kind = ResumeStep::FromArc;
    step.arcs = inPart->second.first;
    step.digest = inPart->second.second;
  }
  return step;
}

ResumeSurvey SurveyResume(const track::RunLog& log) {
  ResumeSurvey survey;
  ResumePlan plan(log);
  auto visit = [&](std::string_view folder, std::string_view subFolder) {
    ++survey.dataSets;
    const ResumeStep step = plan.Next(folder, subFolder);
    if (step.kind == ResumeStep::Convert) return;
    if (step.kind == ResumeStep::Skip) ++survey.complete;
    const std::optional<std::uint64_t> upTo =
        step.kind == ResumeStep::FromArc
            ? std::optional<std::uint64_t>(step.arcs)
            : std::nullopt;
    if (Unchanged(step, ReadAgain(folder, subFolder, upTo))) return;
    if (survey.changed++ == 0) {
      survey.firstChanged = std::string(folder) + "\\" + std::string(subFolder);
    }
  };
  const std::optional<textio::CapturedDiagnostic> failure =
      textio::CaptureDiagnostic([&] {
        textio::FileChannel folders(FolderListUnit);
        if (!folders.OpenInputIfExists("dir1.txt")) {
          survey.listsRead = false;
          return;
        }
        textio::RecordSource folderSource(folders);
        textio::TextField folderRecord(ListRecordLength);
        textio::TextField subFolderRecord(ListRecordLength);
        for (int f = 0; f < MaxFolders; ++f) {
          if (!textio::TryReadTextRecord(folderSource, folderRecord.span())) {
            break;
          }
          const std::string folder(folderRecord.UpToFirstBlank());
          textio::FileChannel subFolders(SubFolderListUnit);
          if (!subFolders.OpenInputIfExists(platform::NativeInputPath(
                  ComposeSubFolderListPath(folder)))) {
            survey.listsRead = false;
            return;
          }
          textio::RecordSource source(subFolders);
          for (int s = 0; s < MaxSubFolders; ++s) {
            if (!textio::TryReadTextRecord(source, subFolderRecord.span())) {
              break;
            }
            visit(folder, subFolderRecord.UpToFirstBlank());
          }
          subFolders.Close();
        }
        folders.Close();
      });
  if (failure) survey.listsRead = false;
  return survey;
}

}  // namespace driver
