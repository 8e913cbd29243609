// Running an exporter into a file and reading what it wrote.
#ifndef ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_
#define ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_

#include <functional>
#include <string>

#include "export/output_stream.h"
#include "platform/platform.h"
#include "test_support.h"
#include "tree_support.h"

namespace testsupport {

// What `write` sends to an OutputStream.
inline std::string Written(
    const std::function<void(trkexport::OutputStream&)>& write) {
  ScratchFolder folder;
  std::string name = folder / "out";
  platform::OpenResult file = platform::CreateNewFile(name);
  if (file.error != platform::SystemError::None) {
    return "(cannot create)";
  }
  {
    trkexport::OutputStream out(file.file);
    write(out);
    if (!out.Flush()) return "(write failed)";
  }
  (void)platform::CloseFile(file.file);
  return ReadFile(name);
}

// A track file's text: segments of a title and vertex lines.
inline std::string TrackText(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>>
        segments) {
  std::string text = FileHeader;
  for (const auto& [title, vertices] : segments) {
    text += Segment(title);
    for (const std::string& v : vertices) text += v + "\r\n";
  }
  return text;
}

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_EXPORT_EXPORT_TEST_SUPPORT_H_
