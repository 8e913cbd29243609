#include "driver/datum_grid_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/run_ended.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace driver {
namespace {

using testsupport::CatchRunEnd;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

const std::string Header =
    "JGD2000-TokyoDatum Ver.2.1.2\r\n"
    "MeshCode   dB(sec)   dL(sec)\r\n";

// The shift the grid holds for a mesh code, which must name a mesh.
const geodesy::GridShift* ShiftOf(const geodesy::DatumGrid& grid,
                                  std::uint32_t code) {
  return grid.Find(*geodesy::MeshOfCode(code));
}

// The two diagnostic lines of a malformed record.
std::string SyntaxErrorLines(const std::string& path, int line) {
  return "road2trk: severe (59): free-form I/O syntax error, unit 12, file " +
         platform::FullPathName(path) +
         "\r\nroad2trk: the failing record is line " + std::to_string(line) +
         "\r\n";
}

TEST(ReadDatumGridTest, ReadsEveryLineAfterTheHeader) {
  ScratchFolder dir;
  const std::string path = dir / "TKY2JGD.par";
  WriteFile(path,
            // The header is skipped whatever it holds.
            "53394611 header 1\n"
            "\n" +
                std::string("53394611   12.79799   -8.13354\r\n") +
                "  53394612\t+12.5\t\t-8.25  \n"  // blanks and tabs around
                "53394621 .5 -0.75E1\n"           // no integer part, exponent
                "53394622 60 -60\n"               // the largest shifts
                "01000001 0 -3"                   // the last line without LF
  );
  const geodesy::DatumGrid grid = ReadDatumGrid(path);
  EXPECT_EQ(grid.size(), 5u);
  struct Expected {
    std::uint32_t code;
    double latitudeSeconds;
    double longitudeSeconds;
  };
  for (const Expected& e :
       {Expected{53394611, 12.79799, -8.13354}, Expected{53394612, 12.5, -8.25},
        Expected{53394621, 0.5, -7.5}, Expected{53394622, 60, -60},
        Expected{1000001, 0, -3}}) {
    SCOPED_TRACE(e.code);
    const geodesy::GridShift* s = ShiftOf(grid, e.code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->latitudeSeconds, e.latitudeSeconds);
    EXPECT_EQ(s->longitudeSeconds, e.longitudeSeconds);
  }
}

// A grid without a mesh would give every vertex the three-parameter shift
// without a word.
TEST(ReadDatumGridTest, FileWithoutAMeshLineEndsTheRun) {
  ScratchFolder dir;
  const std::string path = dir / "grid.par";
  for (const std::string& bytes :
       {Header, std::string("only one line\n"), std::string()}) {
    SCOPED_TRACE(bytes);
    WriteFile(path, bytes);
    const testsupport::EndedRun r = CatchRunEnd([&] { ReadDatumGrid(path); });
    EXPECT_EQ(r.status, 24);
    EXPECT_EQ(r.err,
              "road2trk: severe (24): end-of-file during read, unit 12, file " +
                  platform::FullPathName(path) +
                  "\r\nroad2trk: the file holds no mesh line\r\n");
  }
}

// Each file ends the run with 59 on the line given.
TEST(ReadDatumGridTest, MalformedLinesEndTheRun) {
  struct Case {
    const char* name;
    std::string lines;  // after the header
    int line;
  };
  const Case cases[] = {
      {"one number", "53394611 12.5\n", 3},
      {"no number", "53394611\n", 3},
      {"three numbers", "53394611 12.5 -8.2 1\n", 3},
      {"seven digits", "5339461 12.5 -8.2\n", 3},
      {"nine digits", "533946111 12.5 -8.2\n", 3},
      {"fifth digit 8", "53398611 12.5 -8.2\n", 3},
      {"sixth digit 9", "53394911 12.5 -8.2\n", 3},
      {"a letter in the code", "5339461A 12.5 -8.2\n", 3},
      {"no blank after the code", "53394611,12.5,-8.2\n", 3},
      {"two points", "53394611 12.5.1 -8.2\n", 3},
      {"a sign alone", "53394611 - -8.2\n", 3},
      {"an exponent without digits", "53394611 12.5E -8.2\n", 3},
      {"too large", "53394611 1E400 -8.2\n", 3},
      {"not a number", "53394611 nan -8.2\n", 3},
      // No shift between the two datums comes near a minute of arc.
      {"latitude shift beyond 60 seconds", "53394611 60.0001 -8.2\n", 3},
      {"longitude shift beyond -60 seconds",
       "53394611 12.5 -8.2\n53394612 1 -61\n", 4},
      {"an absurd shift", "53394611 1E20 -1E20\n", 3},
      {"an empty line", "53394611 12.5 -8.2\n\n53394612 1 2\n", 4},
      {"a code given twice",
       "53394611 12.5 -8.2\n53394612 1 2\n53394611 12.5 -8.2\n", 5},
  };
  ScratchFolder dir;
  const std::string path = dir / "grid.par";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, Header + c.lines);
    const testsupport::EndedRun r = CatchRunEnd([&] { ReadDatumGrid(path); });
    EXPECT_EQ(r.status, 59);
    EXPECT_EQ(r.err, SyntaxErrorLines(path, c.line));
  }
}

// The first diagnostic line exactly; the second, the system's words for its
// error, exactly where the system's text is known (POSIX), else only that it
// is there.
void ExpectRefusal(const testsupport::EndedRun& r, int status,
                   const std::string& firstLine, int systemError) {
  EXPECT_EQ(r.status, status);
  ASSERT_EQ(r.err.substr(0, firstLine.size()), firstLine);
  const std::string second = r.err.substr(firstLine.size());
#ifdef _WIN32
  (void)systemError;
  EXPECT_EQ(second.rfind("road2trk: ", 0), 0u) << second;
  EXPECT_GT(second.size(), std::string("road2trk: \r\n").size()) << second;
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");
#else
  EXPECT_EQ(second,
            "road2trk: " + std::string(std::strerror(systemError)) + "\r\n");
#endif
}

TEST(ReadDatumGridTest, FilesThatCannotBeOpened) {
  ScratchFolder dir;
  const std::string missing = dir / "missing.par";
  testsupport::EndedRun r = CatchRunEnd([&] { ReadDatumGrid(missing); });
  ExpectRefusal(r, 29,
                "road2trk: severe (29): file not found, unit 12, file " +
                    platform::FullPathName(missing) + "\r\n",
                ENOENT);
  EXPECT_FALSE(std::filesystem::exists(missing));  // never created

  // A folder: Windows denies access to it; POSIX opens it, and its first
  // read is refused.
#ifdef _WIN32
  const int status = 9;
  const std::string message = "permission to access file denied";
#else
  const int status = 39;
  const std::string message = "error during read";
#endif
  const std::string folder = dir / "folder.par";
  std::filesystem::create_directory(folder);
  r = CatchRunEnd([&] { ReadDatumGrid(folder); });
  ExpectRefusal(r, status,
                "road2trk: severe (" + std::to_string(status) +
                    "): " + message + ", unit 12, file " +
                    platform::FullPathName(folder) + "\r\n",
                EISDIR);
}

#ifndef _WIN32
TEST(ReadDatumGridTest, RefusedFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  ScratchFolder dir;
  const std::string path = dir / "locked.par";
  WriteFile(path, Header);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const testsupport::EndedRun r = CatchRunEnd([&] { ReadDatumGrid(path); });
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.err.rfind("road2trk: severe (9): permission to access file "
                        "denied, unit 12, file ",
                        0),
            0u)
      << r.err;
}
#endif

}  // namespace
}  // namespace driver
