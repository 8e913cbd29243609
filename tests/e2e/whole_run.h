// What the whole-run tests share: pieces of road data, running the
// converter in a scratch folder, and comparing whole runs, by short names.
#ifndef ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_
#define ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_

#include <filesystem>
#include <string>

#include "e2e/same_run.h"
#include "support/run_converter.h"
#include "support/test_support.h"
#include "support/tree_support.h"

namespace e2e {

namespace fs = std::filesystem;
using testsupport::ExpectSameRun;
using testsupport::FileHeader;
using testsupport::Header;
using testsupport::ReadFile;
using testsupport::RunConverter;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::RunSnapshot;
using testsupport::RunWith;
using testsupport::ScratchFolder;
using testsupport::Segment;
using testsupport::TreeFiles;
using testsupport::WriteFile;

// The line a run that converted `tokyo` of its `all` data sets on the Tokyo
// datum without a shift ends its standard error with.
inline std::string TokyoNotice(int tokyo, int all) {
  return "road2trk: Tokyo-datum data sets converted without a datum shift: " +
         std::to_string(tokyo) + " of " + std::to_string(all) +
         "; their tracks lie 400 to 500 m from WGS 84 (see --datum-shift)\r\n";
}

}  // namespace e2e

#endif  // ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_
