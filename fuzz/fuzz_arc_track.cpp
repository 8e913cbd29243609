// Fuzzes the arc reader feeding the track output. The first byte picks the
// zone (1 to 19) and the datum; the rest is the arc file. A fixed name table
// names road numbers 1 to 5 (two of them share a file, one has an empty
// stem, one a stem of all 120 bytes, one is Shift-JIS); every other road is
// UNKNOWNROAD, written too (the answer is 1). The arcs go through WriteArcs
// into a fresh working folder, whose track files must then hold the header
// and whole segments, however the run ended.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/batch_context.h"
#include "driver/convert_arcs.h"
#include "driver/road_attributes.h"
#include "fuzz_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "track/track_file.h"

namespace {

using fuzzsupport::Require;

// Road numbers 1 to 5 named, the origin (30000, -10000).
driver::RoadAttributes Attributes(int zone, std::string_view datum) {
  driver::RoadAttributes a;
  driver::RoadNameTable& t = a.table;
  t.Clear();
  t.Add(1, "Road One");
  t.Add(2, "Road Two, north");
  t.Add(3, "  leading blanks");
  t.Add(4, std::string(120, 'L'));
  t.Add(5, "\x8d\x91\x93\xb9\x82\x50\x8d\x86 \x90\xfc");
  t.Finish();
  a.header.zone = zone;
  a.header.originX = 30000.0;
  a.header.originY = -10000.0;
  a.datumText = textio::TextField(driver::DatumTextLength, datum);
  return a;
}

void ConvertArcs(const driver::BatchContext& context, int zone,
                 std::string_view datum) {
  const driver::RoadAttributes attributes = Attributes(zone, datum);
  textio::FileChannel channel(20);
  // Two files held open at most: the arcs of three roads take turns.
  track::TrackFiles files(2);
  try {
    channel.OpenInput("roadntwk.arc");
    std::uint64_t outsideGrid = 0;
    driver::WriteArcs(channel, attributes, context, files, outsideGrid);
    Require(files.OpenCount() <= 2, "more track files open than allowed");
    files.CloseAll();
    channel.Close();
  } catch (const textio::RunEnded&) {
    Require(!channel.IsOpen() && files.OpenCount() == 0,
            "a severe diagnostic left a channel open");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const int before = fuzzsupport::OpenDescriptors();
  const int zone = 1 + data[0] % 19;
  const std::string_view datum = (data[0] / 19) % 2 == 0 ? "TOKYO" : "JGD2000";
  const std::string_view arcFile(reinterpret_cast<const char*>(data) + 1,
                                 size - 1);
  {
    fuzzsupport::WorkingFolder work;
    if (!fuzzsupport::WriteWholeFile("roadntwk.arc", arcFile)) {
      fuzzsupport::Fault("cannot write the arc file");
    }
    driver::BatchContext context;
    context.answer = 1;
    context.folderRecord = textio::TextField(driver::ListRecordLength, "F");
    context.subFolderRecord =
        textio::TextField(driver::ListRecordLength, "S sub-folder");
    ConvertArcs(context, zone, datum);
    for (const std::string& name : fuzzsupport::FilesHere()) {
      if (name == "roadntwk.arc") continue;
      Require(
          fuzzsupport::IsNewTrackFile(fuzzsupport::ReadWholeFile(name), false),
          "a track file is not a header and whole segments");
    }
  }
  fuzzsupport::CheckEverythingClosed(before);
  return 0;
}
