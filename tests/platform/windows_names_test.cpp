#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::windows {
namespace {

TEST(WindowsPlainFileNameTest, BackslashIsASeparatorUnlessAShiftJisTrailByte) {
  EXPECT_TRUE(IsPlainFileName("\x95\x5C.trk"));          // 表.trk
  EXPECT_TRUE(IsPlainFileName("\x83\x5C\x83\x5C.trk"));  // ソソ.trk
  EXPECT_FALSE(IsPlainFileName("a\\b.trk"));
  EXPECT_FALSE(IsPlainFileName("a/b.trk"));
  EXPECT_FALSE(IsPlainFileName("c:b.trk"));
  EXPECT_FALSE(IsPlainFileName("b.trk:stream"));
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b.trk", 7)));
  // A lead byte takes the byte after it, whatever it is: 0x5C after an
  // ASCII byte stays a separator.
  EXPECT_FALSE(IsPlainFileName("A\x5C\x95.trk"));
}

TEST(WindowsPlainFileNameTest, DeviceNamesAreNoFileNames) {
  for (const char* name :
       {"NUL.trk", "Nul", "NUL.x", "con.trk", "CON.x.trk", "AUX.trk", "PRN.trk",
        "COM0.trk", "COM1.trk", "com9", "LPT1.trk", "LPT9.trk", "CONIN$.trk",
        "conout$.trk", "NUL .trk"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsDeviceName(name));
    EXPECT_FALSE(IsPlainFileName(name));
  }
  for (const char* name :
       {"NULL.trk", "CONSOLE.trk", "COM.trk", "COM10.trk", "LPT.trk",
        "xNUL.trk", "CONIN.trk", ".trk", "COMx", " NUL.trk"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsDeviceName(name));
    EXPECT_TRUE(IsPlainFileName(name));
  }
}

TEST(WindowsFullPathTest, WorkingFolderJoinedWithTheNameAsGiven) {
  struct Case {
    std::string folder;
    std::string name;
    std::string full;
  };
  const Case cases[] = {
      {"C:\\work", "NUL.trk", "C:\\work\\NUL.trk"},
      {"C:\\work", "CON.x.trk", "C:\\work\\CON.x.trk"},
      {"C:\\work\\", "AB\xFF.trk", "C:\\work\\AB\xFF.trk"},  // no cp932 text
      {"C:\\work", std::string("a\0b.trk", 7),
       std::string("C:\\work\\a\0b.trk", 15)},
      {"C:\\work", "f\\\\dir2.txt", "C:\\work\\f\\dir2.txt"},
      {"C:\\work", "f/./s/../road.atr", "C:\\work\\f\\road.atr"},
      {"C:\\work", "..\\..\\..\\x", "C:\\x"},
      {"C:\\work", "f\\", "C:\\work\\f\\"},
      {"C:\\work", "\x95\x5C\\a", "C:\\work\\\x95\x5C\\a"},  // 表 then a folder
      // ".." takes back all of 表, whose trail byte is 0x5C.
      {"C:\\work", "\x95\x5C\\..\\a", "C:\\work\\a"},
      {"C:\\work", "D:\\maps\\dir2.txt", "D:\\maps\\dir2.txt"},
      {"C:\\work", "D:/maps/dir2.txt", "D:\\maps\\dir2.txt"},
      {"C:\\work", "\\maps\\dir2.txt", "C:\\maps\\dir2.txt"},
      {"C:\\work", "c:d.trk", "C:\\work\\c:d.trk"},
      {"C:\\", "x.trk", "C:\\x.trk"},
      {"C:\\", "..", "C:\\"},
      {"\\\\srv\\share\\w", "..\\..\\x", "\\\\srv\\share\\x"},
      {"C:\\work", "\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " + " + c.name);
    EXPECT_EQ(JoinFullPath(c.folder, c.name), c.full);
  }
}

TEST(WindowsFullPathTest, ExtendedLengthFormOpensLongPaths) {
  const std::u16string deep =
      u"C:\\" + std::u16string(300, u'd') + u"\\ROUTE.trk";
  struct Case {
    std::u16string full;
    std::u16string extended;
  };
  const Case cases[] = {
      {deep, u"\\\\?\\" + deep},
      {u"C:\\w\\a.trk", u"\\\\?\\C:\\w\\a.trk"},
      {u"\\\\srv\\share\\a.trk", u"\\\\?\\UNC\\srv\\share\\a.trk"},
      {u"\\\\?\\C:\\a.trk", u"\\\\?\\C:\\a.trk"},     // extended already
      {u"\\\\?\\UNC\\s\\a", u"\\\\?\\UNC\\s\\a"},     // extended already
      {u"\\\\.\\NUL", u"\\\\.\\NUL"},                 // a device
      {u"C:a.trk", u"C:a.trk"},                       // not a full path
      {u"\u8868\\a.trk", u"\u8868\\a.trk"},           // not a full path
      {u"D:\\\u8868.trk", u"\\\\?\\D:\\\u8868.trk"},  // 表.trk
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendedLengthPath(c.full), c.extended);
  }
}

// The owner check of a journal holds only on volumes that keep owners: a
// FAT or exFAT stick gives every file the same, and passes.
TEST(VolumeKeepsOwnersTest, OnlyVolumesWithAccessListsKeepOwners) {
  constexpr std::uint32_t CasePreserved = 0x2, Unicode = 0x4,
                          Compression = 0x10, Sparse = 0x40,
                          ReadOnlyVolume = 0x80000;
  struct Case {
    const char* volume;
    std::uint32_t flags;
    bool keeps;
  };
  const Case cases[] = {
      {"NTFS",
       CasePreserved | Unicode | PersistentAclsFlag | Compression | Sparse,
       true},
      {"FAT32, exFAT", CasePreserved | Unicode, false},
      {"a read-only FAT volume", CasePreserved | Unicode | ReadOnlyVolume,
       false},
      {"none told", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VolumeKeepsOwners(c.flags), c.keeps) << c.volume;
  }
}

}  // namespace
}  // namespace platform::windows
