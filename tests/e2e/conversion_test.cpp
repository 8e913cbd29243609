// Whole runs of the converter over small trees in a scratch working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

const std::string Dialogue =
    ReadFile(std::string(ROAD2TRK_TEST_DATA) + "/dialogue.sjis");

class ConversionTest : public ::testing::Test {
 protected:
  RunResult Run(std::string_view answer) {
    return RunConverter(ROAD2TRK_BINARY, dir_.path().string(), answer);
  }
  void Put(const std::string& name, const std::string& bytes) {
    WriteFile(dir_.path() / name, bytes);
  }
  std::string Get(const std::string& name) {
    return ReadFile(dir_.path() / name);
  }
  bool Has(const std::string& name) {
    return std::filesystem::exists(dir_.path() / name);
  }
  std::vector<std::string> TrackFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (name.ends_with(".trk")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchFolder dir_;
};

// Reference points (zones 9 and 13) with their latitude and longitude
// rounded to 7 decimals.
const char Z9Origin[] = "T  N36.0000000 E139.8333333\r\n";
const char Z9Jgd[] = "T  N36.0899259 E140.0554266\r\n";
const char Z9Tokyo[] = "T  N36.0899354 E140.0554531\r\n";
const char Z13Jgd[] = "T  N45.3453986 E143.2291204\r\n";

TEST_F(ConversionTest, MainPathGathersEachRoadInOneFile) {
  Put("dir1.txt", "5339 first delivery\r\nset2\r\n");
  Put("5339/dir2.txt", "533945\r\n533946 comment\r\n");
  Put("set2/dir2.txt", "g1\n");
  // Zone 9, JGD2000; the origin shifts the vertices.
  Put("5339/533945/road/road.atr",
      Header(3, 1, 9, 5000, 10000) +
          "12,1001,1,ROUTE 1\r\n12,1002,1,ROUTE 2\r\n12,77,1,Side Street\r\n");
  Put("5339/533945/road/roadntwk.arc",
      Header(3, 1, 9) +
          "L R 1001 2\r\n5000 10000\r\n-5000 -10000\r\n"
          "L R 1002 1\r\n5000.0 10000.0\r\n"
          "L R 9999 1\r\n0 0\r\n");  // unnamed: not written with answer 0
  // Zone 9, TOKYO.
  Put("5339/533946/road/road.atr", Header(1, 0, 9) + "x,1001,1,ROUTE 1\r\n");
  Put("5339/533946/road/roadntwk.arc",
      Header(1, 0, 9) + "L R 1001 1\r\n10000 20000\r\n");
  // Zone 13, JGD2000.
  Put("set2/g1/road/road.atr", Header(1, 1, 13) + "x,5,1,Side Street\r\n");
  Put("set2/g1/road/roadntwk.arc",
      Header(1, 1, 13) + "L R 5 1\r\n150000 -80000\r\n");

  RunResult r = Run("0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, TokyoNotice(1, 3));
  EXPECT_EQ(r.out, Dialogue + "5339 first delivery" + std::string(21, ' ') +
                       "\r\n  533945" + std::string(34, ' ') +
                       "\r\n  533946 comment" + std::string(26, ' ') +
                       "\r\nset2" + std::string(36, ' ') + "\r\n  g1" +
                       std::string(38, ' ') + "\r\n");
  EXPECT_EQ(TrackFiles(), (std::vector<std::string>{"ROUTE.trk", "Side.trk"}));
  EXPECT_EQ(Get("ROUTE.trk"),
            std::string(FileHeader) + Segment("ROUTE5339533945_00001001") +
                Z9Jgd + Z9Origin + Segment("ROUTE5339533945_00001002") + Z9Jgd +
                Segment("ROUTE5339533946_00001001") + Z9Tokyo);
  EXPECT_EQ(Get("Side.trk"),
            std::string(FileHeader) + Segment("Sideset2g1_00000005") + Z13Jgd);
}

TEST_F(ConversionTest, UnnamedRoadsFollowTheAnswer) {
  struct Case {
    const char* answer;
    bool written;
  };
  for (Case c : {Case{"0\n", false}, Case{"1\n", true}, Case{"2\n", false},
                 Case{"-1\n", false}, Case{",\n", false}}) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(dir_.path() / "UNKNOWNROAD.trk");
    Put("dir1.txt", "f\r\n");
    Put("f/dir2.txt", "s\r\n");
    Put("f/s/road/road.atr", Header(0, 1, 9) + "x,1,1,NEVER READ\r\n");
    // The vertex records of an unwritten arc are read all the same: the
    // second arc is found where it stands.
    Put("f/s/road/roadntwk.arc",
        Header(2, 1, 9) +
            "L R 1 2\r\n0 0\r\n10000 20000\r\nL R 2 1\r\n0 0\r\n");
    RunResult r = Run(c.answer);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.written) {
      EXPECT_EQ(Get("UNKNOWNROAD.trk"),
                std::string(FileHeader) + Segment("UNKNOWNROADfs_00000001") +
                    Z9Origin + Z9Jgd + Segment("UNKNOWNROADfs_00000002") +
                    Z9Origin);
    } else {
      EXPECT_FALSE(Has("UNKNOWNROAD.trk"));
    }
  }
}

TEST_F(ConversionTest, AppendsToFilesOfAnEarlierRun) {
  Put("dir1.txt", "f\r\n");
  Put("f/dir2.txt", "s\r\n");
  Put("f/s/road/road.atr", Header(2, 1, 9) + "x,1,1,A\r\nx,2,1,B\r\n");
  Put("f/s/road/roadntwk.arc",
      Header(2, 1, 9) + "L R 1 1\r\n0 0\r\nL R 2 1\r\n0 0\r\n");
  // A.trk from an earlier run; B.trk edited by another program, its last
  // line without a line end: the segment's leading empty line ends it.
  Put("A.trk", std::string(FileHeader) + Segment("Afs_00000001") + Z9Jgd);
  Put("B.trk", "H  something\r\nlast line");
  RunResult r = Run("0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Get("A.trk"), std::string(FileHeader) + Segment("Afs_00000001") +
                              Z9Jgd + Segment("Afs_00000001") + Z9Origin);
  EXPECT_EQ(Get("B.trk"),
            "H  something\r\nlast line" + Segment("Bfs_00000002") + Z9Origin);
  // A second run appends again, without a second file header.
  r = Run("0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Get("A.trk"), std::string(FileHeader) + Segment("Afs_00000001") +
                              Z9Jgd + Segment("Afs_00000001") + Z9Origin +
                              Segment("Afs_00000001") + Z9Origin);
}

TEST_F(ConversionTest, NameRecordCommaRules) {
  Put("dir1.txt", "f\r\n");
  Put("f/dir2.txt", "s\r\n");
  Put("f/s/road/road.atr",
      Header(9, 1, 9) +
          "no comma at all\r\n"
          "12,1001\r\n"                          // one comma: skipped
          "12,1002,1\r\n"                        // two commas: no entry
          "12,1003,0,Not Stored\r\n"             // selector 0
          "12,1004,1,  Old Road, east part\r\n"  // name keeps its blanks
          "12,1005,,Kept Selector\r\n"  // empty selector: last value (1)
          "12,1006,1,First\r\n"
          "12,1006,1,Second\r\n"                      // the first entry wins
          "12,000000000000000000001234,1,Zero\r\n");  // 20 bytes read: 0
  Put("f/s/road/roadntwk.arc", Header(7, 1, 9) +
                                   "L R 1002 0\r\nL R 1003 0\r\nL R 1004 0\r\n"
                                   "L R 1005 0\r\nL R 1006 0\r\nL R 0 0\r\n"
                                   "L R 1234 0\r\n");
  RunResult r = Run("1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TrackFiles(),
            (std::vector<std::string>{".trk", "First.trk", "Kept.trk",
                                      "UNKNOWNROAD.trk", "Zero.trk"}));
  EXPECT_EQ(Get(".trk"), std::string(FileHeader) + Segment("fs_00001004"));
  EXPECT_EQ(Get("UNKNOWNROAD.trk"), std::string(FileHeader) +
                                        Segment("UNKNOWNROADfs_00001002") +
                                        Segment("UNKNOWNROADfs_00001003") +
                                        Segment("UNKNOWNROADfs_00001234"));
  EXPECT_EQ(Get("Zero.trk"),
            std::string(FileHeader) + Segment("Zerofs_00000000"));
}

TEST_F(ConversionTest, ArcAndVertexCountRules) {
  Put("dir1.txt", "f\r\n");
  Put("f/dir2.txt", "a\r\nb\r\nc\r\n");
  // recordCount 4 with three blocks: the fourth arc meets the end, normally.
  // A vertex line with three values: the third is skipped.
  Put("f/a/road/road.atr", Header(1, 1, 9) + "x,1,1,R\r\n");
  Put("f/a/road/roadntwk.arc",
      Header(4, 1, 9) + "L R 1 0\r\nL R 1 -2\r\nL R 1 1\r\n0 0 99\r\n");
  // recordCount 1 with two blocks: the second is not read.
  Put("f/b/road/road.atr", Header(1, 1, 9) + "x,1,1,R\r\n");
  Put("f/b/road/roadntwk.arc",
      Header(1, 1, 9) + "L R 1 1\r\n0 0\r\nL R 1 1\r\n0 0\r\n");
  // recordCount 0: no arc is read; an arc record cut short ends normally.
  Put("f/c/road/road.atr", Header(1, 1, 9) + "x,1,1,R\r\n");
  Put("f/c/road/roadntwk.arc", Header(0, 1, 9) + "L R 1 1\r\n0 0\r\n");
  RunResult r = Run("0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Get("R.trk"), std::string(FileHeader) + Segment("Rfa_00000001") +
                              Segment("Rfa_00000001") +
                              Segment("Rfa_00000001") + Z9Origin +
                              Segment("Rfb_00000001") + Z9Origin);
}

TEST_F(ConversionTest, EmptyFolderListEndsAfterTheDialogue) {
  Put("dir1.txt", "");
  RunResult r = Run("0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Dialogue);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace e2e
