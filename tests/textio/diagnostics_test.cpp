#include "textio/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform_testing.h"
#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"

namespace textio {
namespace {

using testsupport::CatchRunEnd;
using testsupport::ReadFile;
using testsupport::ScratchFolder;

TEST(DiagnosticsTest, SevereLineNamesUnitAndFullPathThenLineNumber) {
  auto [status, err] = CatchRunEnd([] {
    FailRun(EndOfFileDuringRead, DiagnosticPlace{20, "a//b/./c.atr", true, 7});
  });
  EXPECT_EQ(status, 24);
  // Repeated separators and "." are resolved.
  std::string full =
      (std::filesystem::current_path() / "a/b/c.atr").make_preferred().string();
  EXPECT_EQ(err,
            "road2trk: severe (24): end-of-file during read, unit 20, file " +
                full + "\r\nroad2trk: the failing record is line 7\r\n");
}

TEST(DiagnosticsTest, FixedNamesAreShownAsTheyAre) {
  auto [status, err] = CatchRunEnd([] {
    FailRun(SyntaxError,
            DiagnosticPlace{InternalUnit, InternalReadName, false});
  });
  EXPECT_EQ(status, 59);
  EXPECT_EQ(err,
            "road2trk: severe (59): free-form I/O syntax error, unit -5, file "
            "Internal Free-Form Read\r\n");
}

TEST(DiagnosticsTest, ErrorLevelReturnsAndTheRunGoesOn) {
  testing::internal::CaptureStderr();
  ReportDiagnostic(OutputConversionError,
                   DiagnosticPlace{InternalUnit, InternalWriteName, false});
  EXPECT_EQ(testsupport::CapturedStderr(),
            "road2trk: error (63): output conversion error, unit -5, file "
            "Internal Formatted Write\r\n");
}

TEST(DiagnosticsTest, SevereClosesEveryChannelWithItsRecords) {
  ScratchFolder dir;
  FileChannel a(30);
  FileChannel b(20);
  a.CreateNew(dir / "a.trk");
  b.CreateNew(dir / "b.txt");
  a.Write("kept\r\n");
  b.Write("also\r\n");
  auto [status, err] = CatchRunEnd([&] { FailRun(ReadError, b.Place()); });
  EXPECT_EQ(status, 39);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(ReadFile(dir / "a.trk"), "kept\r\n");
  EXPECT_EQ(ReadFile(dir / "b.txt"), "also\r\n");
  EXPECT_EQ(EndRun(), 0);
}

// At most one second line says why: where the name was read for a road name
// that names no file (43); else the system's message for the code of a
// refused call; else the failing record's line for a record that is
// malformed or does not convert (24, 59, 64), and for nothing else.
TEST(DiagnosticsTest, SecondLineSaysWhy) {
#ifdef _WIN32
  const std::uint32_t diskFull = 112;  // ERROR_DISK_FULL
  const std::uint32_t notFound = 2;    // ERROR_FILE_NOT_FOUND
#else
  const std::uint32_t diskFull = ENOSPC;
  const std::uint32_t notFound = ENOENT;
#endif
  const platform::SystemError full(platform::SystemError::Other, diskFull);
  const platform::SystemError missing(platform::SystemError::NotFound,
                                      notFound);
  const std::string atr = (std::filesystem::current_path() / "a/road.atr")
                              .make_preferred()
                              .string();
  struct Case {
    const char* name;
    int number;
    DiagnosticPlace place;
    std::string second;  // "=system" for the system's message
  };
  const Case cases[] = {
      {"refused write", 38, {30, "t.trk", true, 9, full}, "=system"},
      {"refused open", 29, {20, "road.atr", true, 0, missing}, "=system"},
      {"refused read", 39, {20, "road.atr", true, 5, full}, "=system"},
      {"end of file",
       24,
       {20, "road.atr", true, 7},
       "the failing record is line 7"},
      {"malformed value",
       59,
       {20, "x.arc", true, 3},
       "the failing record is line 3"},
      {"value that does not fit",
       64,
       {-4, "CONIN$", false, 1},
       "the failing record is line 1"},
      {"no record read yet", 24, {20, "road.atr", true, 0}, ""},
      {"write refused without a code", 38, {30, "t.trk", true, 4}, ""},
      {"record too long for memory", 22, {20, "x.arc", true, 4}, ""},
      {"road name",
       43,
       {30, "a/b.trk", true, 0, {}, {"a//road.atr", 3}},
       "the road name is on line 3 of " + atr},
      {"road name the system refused",
       43,
       {30, "a*b.trk", true, 0, full, {"a//road.atr", 3}},
       "the road name is on line 3 of " + atr},
      {"name refused before the system",
       43,
       {20, "a", true, 0, platform::SystemError::BadName},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [status, err] = CatchRunEnd([&] { FailRun(c.number, c.place); });
    EXPECT_EQ(status, c.number);
    std::string second = err.substr(err.find("\r\n") + 2);
    if (c.second == "=system") {
      ASSERT_TRUE(second.starts_with("road2trk: ")) << err;
      EXPECT_TRUE(second.ends_with("\r\n"));
      EXPECT_EQ(second.find("\r\n"), second.size() - 2);
#ifndef _WIN32
      EXPECT_EQ(
          second,
          "road2trk: " +
              std::string(std::strerror(static_cast<int>(c.place.cause.code))) +
              "\r\n");
#endif
    } else if (c.second.empty()) {
      EXPECT_EQ(second, "") << err;
    } else {
      EXPECT_EQ(second, "road2trk: " + c.second + "\r\n");
    }
  }
}

struct OpenCase {
  const char* name;
  std::string path;  // relative to the scratch folder
  int number;
};

TEST(DiagnosticsTest, RefusedOpensMapToTheirNumbers) {
  ScratchFolder dir;
  testsupport::WriteFile(dir / "plain", "x");
  const OpenCase cases[] = {
      {"missing folder", "nofolder/dir2.txt", FileNotFound},
      {"a file used as a folder", "plain/dir2.txt", FileNotFound},
      {"NUL in the name", std::string("a\0b", 3), FileNameError},
#ifndef _WIN32
      // Wine reports a missing file for a name too long.
      {"name too long", std::string(5000, 'n'), FileNameError},
      {"trailing slash of a missing file", "missing/", FileNotFound},
#endif
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileChannel ch(11);
    std::string path = dir / "";
    path += c.path;
    auto [status, err] = CatchRunEnd([&] { ch.OpenInput(path); });
    EXPECT_EQ(status, c.number) << err;
  }
}

// Work done ahead of the run reports nothing and closes nothing; the
// diagnostic, reported later in its turn, is the one it would have been.
TEST(DiagnosticsTest, CapturedDiagnosticsAreReportedLaterAsTheyWere) {
  for (int number : {ReadError, OutputConversionError}) {
    SCOPED_TRACE(number);
    ScratchFolder dir;
    FileChannel open(30);
    open.CreateNew(dir / "a.trk");
    const DiagnosticPlace place{20, "x/../road.atr", true, 12};
    testing::internal::CaptureStderr();
    bool returned = false;
    std::optional<CapturedDiagnostic> taken = CaptureDiagnostic([&] {
      ReportDiagnostic(number, place);
      returned = true;
    });
    EXPECT_EQ(testsupport::CapturedStderr(), "");
    EXPECT_FALSE(returned);
    ASSERT_TRUE(taken.has_value());
    const CapturedDiagnostic captured = *taken;
    EXPECT_EQ(captured.number, number);
    EXPECT_TRUE(open.IsOpen());
    if (number == OutputConversionError) {
      open.Close();
      continue;
    }
    auto [later, laterErr] = CatchRunEnd([&] { FailRun(captured); });
    EXPECT_FALSE(open.IsOpen());
    auto [direct, directErr] = CatchRunEnd([&] { FailRun(number, place); });
    EXPECT_EQ(later, direct);
    EXPECT_EQ(laterErr, directErr);
  }
}

// A worker's channels are its own, and interrupts are not its to act on.
TEST(DiagnosticsTest, WorkerThreadsKeepTheirChannelsAndIgnoreInterrupts) {
  ScratchFolder dir;
  testsupport::WriteFile(dir / "input", "line\n");
  FileChannel worker(20);
  bool interruptActed = false;
  std::thread thread([&] {
    WorkerThreadScope scope;
    ASSERT_TRUE(worker.OpenInputIfExists(dir / "input"));
    platform::DeliverInterrupt(platform::Interrupt::ControlC);
    try {
      CheckInterrupt();
    } catch (const RunEnded&) {
      interruptActed = true;
    }
  });
  thread.join();
  EXPECT_FALSE(interruptActed);
  auto [status, err] = CatchRunEnd([] { CheckInterrupt(); });
  platform::ClearInterrupt();
  EXPECT_EQ(status, Aborting);
  // The run's end did not close the worker's channel; its owner does.
  EXPECT_TRUE(worker.IsOpen());
  std::thread closer([&] {
    WorkerThreadScope scope;
    worker.Close();
  });
  closer.join();
  EXPECT_FALSE(worker.IsOpen());
}

}  // namespace
}  // namespace textio
