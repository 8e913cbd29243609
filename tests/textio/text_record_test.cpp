#include "textio/text_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/text_field.h"

namespace textio {
namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Both reads take the same bytes; they differ at the end of the file alone.
TEST(ReadTextRecordTest, CutsFillsAndCopiesBytesAsTheyAre) {
  ScratchFolder dir;
  const std::string path = dir / "dir1.txt";
  const std::string longLine =
      std::string(79, 'a') + "b" + std::string(20, 'c');
  WriteFile(path,
            longLine + "\r\n" + "0123456789\n" + "\t'x\" ,/\r\n" + "last");
  const std::string expected[] = {
      longLine.substr(0, 80), "0123456789" + std::string(70, ' '),
      "\t'x\" ,/" + std::string(73, ' '), "last" + std::string(76, ' ')};
  for (const bool endReported : {false, true}) {
    SCOPED_TRACE(endReported ? "TryReadTextRecord" : "ReadTextRecord");
    FileChannel channel(10);
    channel.OpenInput(path);
    RecordSource source(channel);
    TextField field(80);
    for (const std::string& record : expected) {
      if (endReported) {
        ASSERT_TRUE(TryReadTextRecord(source, field.span()));
      } else {
        ReadTextRecord(source, field.span());
      }
      EXPECT_EQ(field.view(), record);
    }
    if (endReported) {
      EXPECT_FALSE(TryReadTextRecord(source, field.span()));
      EXPECT_FALSE(TryReadTextRecord(source, field.span()));
      EXPECT_EQ(field.TrimmedRight(), "last");
      channel.Close();
    } else {
      const testsupport::EndedRun run = testsupport::CatchRunEnd(
          [&] { ReadTextRecord(source, field.span()); });
      EXPECT_EQ(run.status, EndOfFileDuringRead);
      EXPECT_EQ(run.err,
                "road2trk: severe (24): end-of-file during read, unit 10, "
                "file " +
                    path + "\r\nroad2trk: the failing record is line 4\r\n");
      EXPECT_FALSE(channel.IsOpen());
    }
  }
}

}  // namespace
}  // namespace textio
