// What a writer sends to an OutputStream, read back from a file.
#ifndef ROAD2TRK_TESTS_MAP_MAP_TEST_SUPPORT_H_
#define ROAD2TRK_TESTS_MAP_MAP_TEST_SUPPORT_H_

#include <functional>
#include <string>

#include "markup/output_stream.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace testsupport {

// What `write` sends to an OutputStream.
inline std::string Written(
    const std::function<void(markup::OutputStream&)>& write) {
  ScratchFolder folder;
  std::string name = folder / "out";
  platform::OpenResult file = platform::CreateNewFile(name);
  if (file.error != platform::SystemError::None) {
    return "(cannot create)";
  }
  {
    markup::OutputStream out(file.file);
    write(out);
    if (!out.Flush()) return "(write failed)";
  }
  (void)platform::CloseFile(file.file);
  return ReadFile(name);
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_MAP_MAP_TEST_SUPPORT_H_
