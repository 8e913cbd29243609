#include "textio/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_ended.h"
#include "support/test_support.h"

namespace textio {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

std::vector<std::string> AllRecords(FileChannel& c) {
  std::vector<std::string> out;
  std::string_view r;
  while (c.NextRecord(r)) out.emplace_back(r);
  return out;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

TEST(FileChannelTest, SplitsRecords) {
  const SplitCase cases[] = {
      {"lf and crlf read alike", "a\nb\r\nc\n", {"a", "b", "c"}},
      {"last line without lf", "a\nlast", {"a", "last"}},
      {"final cr without lf stays", "a\nb\r", {"a", "b\r"}},
      {"cr elsewhere is a byte", "a\rb\r\r\n", {"a\rb\r"}},
      {"empty lines are records", "\n\r\nx\n", {"", "", "x"}},
      {"ctrl-z record ends the file", "a\n\x1a\nb\n", {"a"}},
      {"ctrl-z inside a record is a byte", "a\x1a\n", {"a\x1a"}},
      {"ctrl-z as last line without lf", "a\n\x1a", {"a"}},
      {"empty file", "", {}},
      {"nul bytes are bytes",
       std::string("a\0b\n", 4),
       {std::string("a\0b", 3)}},
  };
  ScratchFolder dir;
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.txt", c.bytes);
    FileChannel ch(20);
    ch.OpenInput(dir / "in.txt");
    EXPECT_EQ(AllRecords(ch), c.records);
    // The end stays: a further read meets it again.
    std::string_view r;
    EXPECT_FALSE(ch.NextRecord(r));
    ch.Close();
  }
}

TEST(FileChannelTest, RecordsLongerThanABlockAndLineNumbers) {
  ScratchFolder dir;
  std::string longLine(300000, 'x');
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += longLine + std::to_string(i) + "\r\n";
  // Many short records across block boundaries.
  for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + "\n";
  WriteFile(dir / "big.txt", bytes);
  FileChannel ch(20);
  ch.OpenInput(dir / "big.txt");
  std::vector<std::string> records = AllRecords(ch);
  ASSERT_EQ(records.size(), 20003u);
  EXPECT_EQ(records[2], longLine + "2");
  EXPECT_EQ(records[20002], "19999");
  EXPECT_EQ(ch.LineNumber(), 20003);
  ch.Close();
}

// Creating a missing input file wrote into the user's data, and a run
// started in the wrong folder ended 0 having done nothing.
TEST(FileChannelTest, MissingInputFileIsNotFoundAndNotCreated) {
  ScratchFolder dir;
  FileChannel ch(10);
  auto [status, err] =
      testsupport::CatchRunEnd([&] { ch.OpenInput(dir / "dir1.txt"); });
  EXPECT_EQ(status, 29);
  EXPECT_TRUE(err.starts_with("road2trk: severe (29): file not found, unit 10"))
      << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "dir1.txt"));
}

TEST(FileChannelTest, AppendsAfterTheLastByteOfAScannedFile) {
  ScratchFolder dir;
  WriteFile(dir / "t.trk", "H  X\r\nlast");
  FileChannel ch(30);
  ASSERT_TRUE(ch.OpenExisting(dir / "t.trk"));
  EXPECT_EQ(AllRecords(ch).size(), 2u);
  ch.PositionAtEnd();
  ch.Write("\r\nmore\r\n");
  ch.Close();
  EXPECT_EQ(ReadFile(dir / "t.trk"), "H  X\r\nlast\r\nmore\r\n");

  // Rewind starts the records over.
  ASSERT_TRUE(ch.OpenExisting(dir / "t.trk"));
  EXPECT_EQ(AllRecords(ch).size(), 3u);
  ch.Rewind();
  EXPECT_EQ(AllRecords(ch).size(), 3u);
  ch.Close();
}

TEST(FileChannelTest,
     OpenExistingFailsQuietlyAndCreateNewRefusesAnExistingName) {
  ScratchFolder dir;
  FileChannel ch(30);
  EXPECT_FALSE(ch.OpenExisting(dir / "none.trk"));
  EXPECT_FALSE(ch.IsOpen());
  ch.CreateNew(dir / "none.trk");
  ch.Write(std::string(200000, 'a'));  // more than one flush
  ch.Close();
  EXPECT_EQ(ReadFile(dir / "none.trk").size(), 200000u);

  auto [status, err] =
      testsupport::CatchRunEnd([&] { ch.CreateNew(dir / "none.trk"); });
  EXPECT_EQ(status, CannotOverwrite) << "created over an existing file";
  EXPECT_NE(err.find("severe (10): cannot overwrite existing file, unit 30"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace textio
