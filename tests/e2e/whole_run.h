// What the whole-run tests share: pieces of road data, running the
// converter in a scratch folder, and comparing whole runs, by short names.
#ifndef ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_
#define ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_

#include <filesystem>

#include "e2e/same_run.h"
#include "run_converter.h"
#include "test_support.h"
#include "tree_support.h"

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

}  // namespace e2e

#endif  // ROAD2TRK_TESTS_E2E_WHOLE_RUN_H_
