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

// The folders the system keeps for drives other than the working folder's:
// D has one, E one that is no folder of E (not taken), the others none.
std::u16string KeptDriveFolders(char16_t drive) {
  if (drive == u'D') return u"D:\\data\\old";
  if (drive == u'E') return u"C:\\elsewhere";
  return {};
}

// A run's list paths are read against its folder without entering it: each
// resolves as the system resolves it against the working folder.
TEST(WindowsFullPathTest, NamesResolveAgainstAFolderNotEntered) {
  const std::u16string deep = u"C:\\" + std::u16string(300, u'd');
  struct Case {
    std::u16string folder;
    std::u16string name;
    std::u16string full;
  };
  const Case cases[] = {
      {u"C:\\run", u"dir1.txt", u"C:\\run\\dir1.txt"},
      {u"C:\\run", u"f\\s/road\\\\road.atr", u"C:\\run\\f\\s\\road\\road.atr"},
      {u"C:\\run", u".\\f\\..\\g\\dir2.txt", u"C:\\run\\g\\dir2.txt"},
      {u"C:\\run", u"..\\..\\..\\x", u"C:\\x"},
      {u"C:\\run", u".", u"C:\\run"},
      {u"C:\\run", u"f\\", u"C:\\run\\f\\"},
      {u"C:\\", u"..", u"C:\\"},
      {deep, u"\u9053\\dir2.txt", deep + u"\\\u9053\\dir2.txt"},  // 道
      // Fully qualified: kept.
      {u"C:\\run", u"D:\\maps\\dir2.txt", u"D:\\maps\\dir2.txt"},
      {u"C:\\run", u"d:/maps/../dir2.txt", u"d:\\dir2.txt"},
      {u"C:\\run", u"\\\\srv\\share\\a\\..\\..\\b", u"\\\\srv\\share\\b"},
      {u"C:\\run", u"//srv/share/b", u"\\\\srv\\share\\b"},
      // From the root of the folder's drive or share.
      {u"C:\\run", u"\\maps\\dir2.txt", u"C:\\maps\\dir2.txt"},
      {u"\\\\srv\\share\\run", u"\\maps", u"\\\\srv\\share\\maps"},
      {u"\\\\srv\\share\\run", u"..\\..\\x", u"\\\\srv\\share\\x"},
      // A drive's own folder: the folder on its drive, any letter case.
      {u"C:\\run", u"C:maps", u"C:\\run\\maps"},
      {u"C:\\run", u"c:..\\maps", u"C:\\maps"},
      {u"C:\\run", u"C:", u"C:\\run"},
      {u"C:\\run", u"D:maps", u"D:\\data\\old\\maps"},
      {u"C:\\run", u"d:..\\maps", u"D:\\data\\maps"},
      {u"C:\\run", u"D:", u"D:\\data\\old"},
      {u"C:\\run", u"E:maps", u"E:\\maps"},
      {u"C:\\run", u"F:maps", u"F:\\maps"},
      {u"\\\\srv\\share\\run", u"C:maps", u"C:\\maps"},
      // The folder in its extended-length form.
      {u"\\\\?\\" + deep, u"..\\x", u"C:\\x"},
      {u"\\\\?\\UNC\\srv\\share\\run", u"\\x", u"\\\\srv\\share\\x"},
      // Device paths and nothing: no folder applies.
      {u"C:\\run", u"\\\\.\\NUL", u"\\\\.\\NUL"},
      {u"C:\\run", u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"},
      {u"C:\\run", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(FullPathIn(c.folder, c.name, KeptDriveFolders), c.full);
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
