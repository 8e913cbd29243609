#include "platform/platform.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "support/test_support.h"

namespace platform {
namespace {

TEST(SeekToTest, ReadsGoOnFromTheOffset) {
  testsupport::ScratchFolder folder;
  testsupport::WriteFile(folder.path() / "f", "abcdefgh");
  OpenResult opened = OpenInputByUtf8Name(folder / "f");
  ASSERT_EQ(opened.error, SystemError::None);
  char bytes[8];
  for (const auto& [offset, expected] :
       {std::pair<std::uint64_t, std::string>{5, "fgh"},
        {0, "abcdefgh"},
        {2, "cdefgh"},
        {8, ""},
        {100, ""}}) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(SeekTo(opened.file, offset), SystemError::None);
    TransferResult got = ReadSome(opened.file, bytes, sizeof bytes);
    ASSERT_EQ(got.error, SystemError::None);
    EXPECT_EQ(std::string(bytes, got.count), expected);
  }
  EXPECT_EQ(CloseFile(opened.file), SystemError::None);
}

#ifdef _WIN32
TEST(NativeInputPathTest, PathsStayInTheListForm) {
  EXPECT_EQ(platform::NativeInputPath("D:\\maps\\\x95\x5C\\\\dir2.txt"),
            "D:\\maps\\\x95\x5C\\\\dir2.txt");
}

std::wstring WorkingFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(
      GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// A run's folder longer than the system lets the working folder be (MAX_PATH
// characters on Windows, where Wine sets no limit): it is never entered, and
// the names opened, made and shown there are read against it. The run's
// folder stays for the rest of this process.
TEST(EnterFolderTest, LongFolderIsReadWithoutEnteringIt) {
  testsupport::ScratchFolder scratch;
  std::filesystem::path deep = scratch.path();
  while (deep.native().size() < 300) deep /= std::string(60, 'd');
  testsupport::WriteFile(deep / "f" / "dir2.txt", "s\r\n");
  const std::wstring before = WorkingFolder();
  ASSERT_EQ(EnterFolder((deep / "f" / "..").string()), SystemError::None);
  EXPECT_EQ(WorkingFolder(), before);
  const std::string folder = deep.string();
  EXPECT_EQ(FullPathName("f\\..\\x.trk"), folder + "\\x.trk");
  EXPECT_EQ(FullPathName("\\x.trk"), folder.substr(0, 2) + "\\x.trk");
  OpenResult opened = OpenInputByCp932Name("f\\dir2.txt");
  ASSERT_EQ(opened.error, SystemError::None);
  char bytes[8];
  TransferResult got = ReadSome(opened.file, bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, got.count), "s\r\n");
  EXPECT_EQ(CloseFile(opened.file), SystemError::None);
  OpenResult made = CreateNewFile("new.trk");
  ASSERT_EQ(made.error, SystemError::None);
  EXPECT_EQ(CloseFile(made.file), SystemError::None);
  EXPECT_TRUE(std::filesystem::exists(deep / "new.trk"));
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(before) / "new.trk"));
  // Removed as they were made: the library cannot remove what lies beyond
  // MAX_PATH characters.
  EXPECT_EQ(RemoveByCp932Name("new.trk"), SystemError::None);
  EXPECT_EQ(RemoveByCp932Name("f\\dir2.txt"), SystemError::None);
  for (std::filesystem::path p = deep / "f"; p != scratch.path();
       p = p.parent_path()) {
    RemoveDirectoryW((L"\\\\?\\" + p.wstring()).c_str());
  }
}

// The second line of defence: a name the system takes for a device, even
// one that passed the name check, is closed again and refused.
TEST(PlainFileNameTest, TrackOpensRefuseADevice) {
  using platform::SystemError;
  EXPECT_EQ(platform::OpenExistingFile("NUL").error, SystemError::BadName);
  EXPECT_EQ(platform::CreateNewFile("NUL").error, SystemError::BadName);
}

#else
// The size of the table of open files, as Linux shows it; 0 elsewhere.
std::size_t OpenFileTableSize() {
  const std::string status = testsupport::ReadFile("/proc/self/status");
  const std::size_t at = status.find("FDSize:");
  if (at == std::string::npos) return 0;
  return std::stoul(status.substr(at + 7));
}

// The table is grown once, for as many files as asked (as far as the limit
// allows), without a file opened or closed for it: one held open stays.
TEST(ReserveOpenFilesTest, TableGrowsWithoutTouchingOpenFiles) {
  if (OpenFileTableSize() == 0) GTEST_SKIP() << "no FDSize in /proc";
  testsupport::ScratchFolder folder;
  testsupport::WriteFile(folder / "held", "abc");
  const OpenResult held = OpenExistingFile(folder / "held");
  ASSERT_EQ(held.error, SystemError::None);
  const std::size_t wanted = std::min<std::size_t>(RaiseOpenFileLimit(), 3000);
  ASSERT_LT(OpenFileTableSize(), wanted) << "grown before the test";
  ReserveOpenFiles(wanted);
  EXPECT_GE(OpenFileTableSize(), wanted);
  char bytes[4];
  const TransferResult read = ReadSome(held.file, bytes, sizeof bytes);
  ASSERT_EQ(read.error, SystemError::None);
  EXPECT_EQ(std::string_view(bytes, read.count), "abc");
  EXPECT_EQ(CloseFile(held.file), SystemError::None);
}

TEST(PlainFileNameTest, SlashAndNulAreRefused) {
  using platform::IsPlainFileName;
  EXPECT_TRUE(IsPlainFileName("a\\b.trk"));
  EXPECT_TRUE(IsPlainFileName("\x95\x5C.trk"));
  EXPECT_FALSE(IsPlainFileName("../x.trk"));
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b.trk", 7)));
}

// Paths whose Japanese parts exist in no form (the entries' forms are tried
// in whole runs).
TEST(NativeInputPathTest, TextInUtf8AndOtherBytesInTheirByteForm) {
  struct Case {
    std::string list;
    std::string native;
  };
  const Case cases[] = {
      {"D:\\maps\\set01\\\\dir2.txt", "D:/maps/set01//dir2.txt"},
      // 表 is 0x95 0x5C: its second byte is no separator.
      {"\x95\x5C\\sub", "表/sub"},
      {"a\\\x95\x5C\\\x95\x5C", "a/表/表"},
      {"\xB1\\x/\x83\x5C", "ｱ/x/ソ"},
      // Not code page 932 text: the byte form, in which a lead byte
      // (0x81-0x9F, 0xE0-0xFC) takes the next byte, whatever it is.
      {"\xE0\\\xFC\\x\\", "\xE0\\\xFC\\x/"},
      {"\x95\x5C\\\xA0\\x", "\x95\x5C/\xA0/x"},
      {"x\\\x81", "x/\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(platform::NativeInputPath(c.list), c.native);
  }
}
#endif

}  // namespace
}  // namespace platform
