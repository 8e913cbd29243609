#include "textio/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "run_ended.h"
#include "test_support.h"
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
      {"trailing slash of a missing file", "missing/", OpenFailure},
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
