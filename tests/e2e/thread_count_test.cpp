// A run converted by worker threads is the run of one thread, byte for byte:
// track files, echo lines, diagnostics, created files and exit status.
#include <gtest/gtest.h>

#include <string>

#include "e2e/whole_run.h"

namespace e2e {
namespace {

// Sub-folder `s` of a tree: a few roads of a shared pool, in one of several
// zones and both datums; `names` are its name records.
void AddSubFolder(TreeFiles& files, const std::string& folder,
                  const std::string& sub, int s, const std::string& names,
                  int nameRecords) {
  const int zone = 1 + s % 19;
  const int datum = s % 2;
  files.push_back(
      {folder + "/" + sub + "/road/road.atr",
       Header(nameRecords, datum, zone, 1000.0 * s, -500.0 * s) + names});
  std::string arc = Header(12, datum, zone);
  for (int a = 0; a < 12; ++a) {
    arc += "L R ";
    arc +=
        std::to_string((a * 7 + s) % 9) + " " + std::to_string(a % 4) + "\r\n";
    for (int v = 0; v < a % 4; ++v) {
      arc += std::to_string(a * 100 + v * 13 + s) + ".25 " +
             std::to_string(v * 250 - s) + "\r\n";
    }
  }
  files.push_back({folder + "/" + sub + "/road/roadntwk.arc", arc});
}

// Many sub-folders over several folders, with every condition a worker
// must leave to the run's order in between: name records whose selector is
// carried in from earlier attribute files, files that supply none, road
// numbers and points too wide for their fields (63), a folder whose
// sub-folder list is empty, a list ending in a Ctrl-Z line.
TreeFiles MixedTree() {
  TreeFiles files = {{"dir1.txt", "f\r\ng\r\nnolist\r\nh\r\n"}};
  std::string list;
  for (int s = 0; s < 40; ++s) {
    std::string sub = std::to_string(s);
    sub.insert(0, 1, 's');
    list += sub + " comment\r\n";
    std::string names;
    int records = 0;
    for (int n = 0; n < 9; n += 2) {
      names += "12,";
      names += std::to_string(n) + ",1,Road" + std::to_string(n % 5) + " x\r\n";
      ++records;
    }
    switch (s % 8) {
      case 1:  // the carried selector decides whether road 1 is named
        names = std::string("12,1,,Carried")
                    .append(std::to_string(s))
                    .append("\r\n")
                    .append(names);
        ++records;
        break;
      case 2:  // leaves the selector 0 for the next file
        names += "12,3,0,Never\r\n";
        ++records;
        break;
      case 3:  // supplies no selector: the carried one goes on
        names = "12,3\r\n12,5,,Carried" + std::to_string(s) + "\r\n";
        records = 2;
        break;
      case 5:  // a road number of nine digits in the titles
        names += "12,123456789,1,Wide\r\n";
        ++records;
        break;
      default:
        break;
    }
    AddSubFolder(files, "f", sub, s, names, records);
    if (s % 8 == 5) {
      std::string& arc = files.back().second;
      arc = Header(14, 1, 9) + arc.substr(arc.find("\r\n") + 2) +
            "L R 123456789 1\r\n0 0\r\nL R 0 1\r\n1e9 0\r\n";
    }
  }
  files.push_back({"f/dir2.txt", list});
  files.push_back({"nolist/dir2.txt", ""});
  files.push_back({"g/dir2.txt", "a\r\nb\r\n\x1a\r\nnever\r\n"});
  AddSubFolder(files, "g", "a", 3, "x,1,1,Alpha\r\n", 1);
  AddSubFolder(files, "g", "b", 4, "x,2,,Beta\r\n", 1);
  // More vertex lines than a worker keeps for one sub-folder: done in the
  // run's order.
  std::string big = Header(1, 1, 9) + "L R 1 40000\r\n";
  for (int v = 0; v < 40000; ++v) big += std::to_string(v) + " 1\r\n";
  files.push_back({"h/dir2.txt", "big\r\nafter\r\n"});
  files.push_back({"h/big/road/road.atr", Header(1, 1, 9) + "x,1,1,Big\r\n"});
  files.push_back({"h/big/road/roadntwk.arc", big});
  AddSubFolder(files, "h", "after", 7, "x,1,1,After\r\n", 1);
  return files;
}

TEST(ThreadCountTest, EveryKindOfSubFolderGivesTheRunOfOneThread) {
  const TreeFiles tree = MixedTree();
  for (const char* answer : {"1\n", "0\n"}) {
    SCOPED_TRACE(answer);
    const RunSnapshot one = RunWith(tree, answer, "1");
    ASSERT_EQ(one.status, 0) << one.err;
    // The tree does what it is for: 63s, carried selectors.
    EXPECT_NE(one.err.find("error (63)"), std::string::npos);
    EXPECT_GT(
        one.files.count("Carried9.trk") + one.files.count("Carried17.trk"), 0u);
    struct Setting {
      const char* threads;
      const char* window;
    };
    // A window of one sub-folder; many sub-folders ahead, and so a worker's
    // share of lines too small for the large sub-folder.
    for (Setting s : {Setting{"4", ""}, Setting{"4", "1"}, Setting{"2", "32"},
                      Setting{"8", "3"}}) {
      SCOPED_TRACE(std::string(s.threads) + " threads, window " + s.window);
      ExpectSameRun(one, RunWith(tree, answer, s.threads, s.window));
    }
  }
}

}  // namespace
}  // namespace e2e
