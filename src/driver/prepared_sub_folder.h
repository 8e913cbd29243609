// The worker's side of a sub-folder converted ahead of the run's order: on
// a worker thread, its attribute file read and its arcs laid out and kept
// (PrepareSubFolder, through ConvertArcs and the KeepForLater sink), without
// a side effect; written later in the order (CommitSubFolder, sub_folder.h).
#ifndef ROAD2TRK_DRIVER_PREPARED_SUB_FOLDER_H_
#define ROAD2TRK_DRIVER_PREPARED_SUB_FOLDER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geodesy/vertex_conversion.h"
#include "track/run_log.h"

namespace driver {

// Room past a sub-folder's limit in its segment buffer: one arc header and
// one vertex line.
inline constexpr std::size_t SegmentSlack = 256;

// A sub-folder converted ahead of the run's order: what writing it in the
// order needs, and nothing the order decides.
struct PreparedSubFolder {
  // False when the sub-folder must be processed in the order instead
  // (ProcessSubFolder), because converting it ahead would have met a
  // missing file, reported a diagnostic (63 included), depended on the
  // selector carried in from earlier attribute files, passed the memory
  // allowed for it, or was stopped.
  bool ready = false;
  // The selector the attribute file leaves, when it supplied one; else the
  // carried selector stays.
  bool setsSelector = false;
  std::int32_t selector = 0;
  // The attribute file's datum selects Bessel 1841.
  bool onBessel = false;
  // The files read, as the system's paths (NativeInputPath): the run's
  // order decides which entries exist, so it must find the same ones.
  std::string attributeFile;
  std::string arcFile;
  // The track file of each entry whose road has a written arc, by entry
  // (ComposeTrackFileName's name without its trailing blanks; empty for the
  // others: a composed name is never empty).
  std::vector<std::string> trackFileNames;
  // The line of the attribute file each of those entries' names was read
  // from, by entry (for a name that names no file).
  std::vector<std::int64_t> nameLines;
  // The written arcs, in order: the entry of the road's name, and where the
  // arc's segment (its title lines and vertex lines) ends in `segments`.
  struct Arc {
    std::size_t entry;
    std::size_t segmentEnd;
    std::int64_t arcsBefore;
    std::uint64_t digestBefore;
  };
  std::vector<Arc> arcs;
  std::string segments;
  // The digest of everything read from the road files, and their sizes.
  track::RoadFilesDigest files;
  // ConvertArcs's count of vertices outside the grid.
  std::uint64_t verticesOutsideGrid = 0;
};

// The memory a sub-folder converted ahead may lay out its arcs in: Bytes(),
// and more each time Grow finds room. The bytes laid out pass Bytes() by
// SegmentSlack at most (an arc header and a vertex line) before Grow is
// called.
class SegmentRoom {
 public:
  virtual std::size_t Bytes() const = 0;
  // Makes Bytes() larger; false when the memory allowed is taken.
  [[nodiscard]] virtual bool Grow() = 0;

 protected:
  ~SegmentRoom() = default;
};

// A room of a fixed size.
class FixedRoom final : public SegmentRoom {
 public:
  explicit FixedRoom(std::size_t bytes) : bytes_(bytes) {}
  std::size_t Bytes() const override { return bytes_; }
  bool Grow() override { return false; }

 private:
  std::size_t bytes_;
};

// What a worker needs to convert a sub-folder.
struct SubFolderWork {
  std::string attributePath;  // list form, as for ProcessSubFolder
  std::string arcPath;
  std::string folderName;  // for the titles
  std::string subFolderName;
  bool writesUnnamedRoads = false;
  geodesy::DatumShift datumShift;  // the run's
};

// Converts a sub-folder without a side effect: no file is created or
// written, no diagnostic reported, no channel registered. Call on a thread
// inside a textio::WorkerThreadScope. Gives up (not ready) as soon as
// `stop` is set, the laid-out segments pass `room` and it cannot grow, or
// one of them passes track::MaxSegmentWrite (it goes in pieces, in the
// order). The segments go to `buffer`, which keeps its capacity for a later
// sub-folder (reserved for the room, and again each time it grows: only
// what is written into it takes memory).
PreparedSubFolder PrepareSubFolder(const SubFolderWork& work, SegmentRoom& room,
                                   const std::atomic<bool>& stop,
                                   std::string buffer);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_PREPARED_SUB_FOLDER_H_
