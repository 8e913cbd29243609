#include "textio/input_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "textio/channel.h"

#define XXH_INLINE_ALL
#include "xxhash.h"

namespace textio {
namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

std::uint64_t Xxh3(std::string_view bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

// Lines of varying length, over several of the channel's blocks, one of them
// longer than a block, and a last line without its end.
std::string ManyLines(int count, std::size_t longLine) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += std::string(static_cast<std::size_t>(i % 97),
                         static_cast<char>('a' + i % 26));
    if (i == count / 2) bytes += std::string(longLine, 'L');
    bytes += i % 3 == 0 ? "\n" : "\r\n";
  }
  return bytes + "last";
}

// Where each record of `bytes` ends, its line end included.
std::vector<std::size_t> RecordEnds(std::string_view bytes) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t lf = bytes.find('\n', at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
    ends.push_back(at);
  }
  return ends;
}

// A reader that marks after every seventh record and stops anywhere: the
// digest at the mark is XXH3 of the bytes up to it, across the two files the
// channel reads in turn, whatever the buffer held when it stopped.
TEST(InputDigestTest, AtTheMarkIsTheDigestOfTheBytesUpToIt) {
  ScratchFolder dir;
  const std::string first = "header\r\n1,2,3,A\r\n4,5,6,B\r\nnot read\r\n";
  const std::string second = ManyLines(6000, 200000);
  WriteFile(dir / "first.txt", first);
  WriteFile(dir / "second.txt", second);
  const std::string firstTaken = first.substr(0, first.find("not read"));
  const std::vector<std::size_t> ends = RecordEnds(second);
  for (std::size_t stop :
       {std::size_t{0}, std::size_t{1}, std::size_t{3000}, std::size_t{3001},
        std::size_t{3008}, ends.size() - 1, ends.size()}) {
    SCOPED_TRACE(stop);
    InputDigest digest;
    {
      FileChannel channel(20);
      channel.DigestInto(&digest);
      channel.OpenInput(dir / "first.txt");
      std::string_view record;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(channel.NextRecord(record));
      channel.Close();
      EXPECT_EQ(digest.AtMark(), Xxh3(""));
      channel.OpenInput(dir / "second.txt");
      channel.MarkDigest(0);
      EXPECT_EQ(digest.AtMark(), Xxh3(firstTaken));
      std::size_t marked = 0;
      for (std::size_t n = 1; n <= stop; ++n) {
        ASSERT_TRUE(channel.NextRecord(record));
        if (n % 7 == 0) {
          channel.MarkDigest(static_cast<std::int64_t>(n));
          marked = n;
        }
      }
      // A channel given up as a run that ends gives it up.
      channel.Abandon();
      EXPECT_EQ(digest.MarkLabel(), static_cast<std::int64_t>(marked));
      const std::size_t upTo = marked == 0 ? 0 : ends[marked - 1];
      EXPECT_EQ(digest.AtMark(), Xxh3(firstTaken + second.substr(0, upTo)));
    }
  }
}

TEST(InputDigestTest, ResetStartsOver) {
  InputDigest digest;
  digest.MarkAfter("abc", 4);
  digest.Take("def");
  EXPECT_EQ(digest.AtMark(), Xxh3("abc"));
  digest.MarkAfter("", 5);
  EXPECT_EQ(digest.AtMark(), Xxh3("abcdef"));
  digest.Reset();
  EXPECT_EQ(digest.AtMark(), Xxh3(""));
  EXPECT_EQ(digest.MarkLabel(), 0);
}

}  // namespace
}  // namespace textio
