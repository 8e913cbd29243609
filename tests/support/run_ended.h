// Runs code that may end the run, with standard error captured.
#ifndef ROAD2TRK_TESTS_SUPPORT_RUN_ENDED_H_
#define ROAD2TRK_TESTS_SUPPORT_RUN_ENDED_H_

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "textio/diagnostics.h"

namespace testsupport {

// The status of a body that returned without ending the run.
inline constexpr int RunNotEnded = -1;

struct EndedRun {
  int status;       // the status the run ended with, or RunNotEnded
  std::string err;  // everything written to standard error meanwhile
};

// Calls `body` with standard error captured; a run it ends is caught.
template <typename F>
EndedRun CatchRunEnd(F&& body) {
  testing::internal::CaptureStderr();
  int status = RunNotEnded;
  try {
    body();
  } catch (const textio::RunEnded& e) {
    status = e.status;
  }
  return {status, CapturedStderr()};
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_SUPPORT_RUN_ENDED_H_
