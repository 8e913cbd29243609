// The names under which track files are opened. A road's track file name is
// code page 932 text; the system is given it in its own form
// (platform::NativeTrackFileName). A run meets a few thousand names in
// millions of arcs, so each distinct name is transcoded once.
#ifndef ROAD2TRK_TRACK_NATIVE_NAMES_H_
#define ROAD2TRK_TRACK_NATIVE_NAMES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "textio/diagnostics.h"

namespace track {

// Hashes a name held as a string and looked up by a view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    return std::hash<std::string_view>{}(s);
  }
};

class NativeNames {
 public:
  // The name to open for the composed track file name `fileName`. An ASCII
  // name is its own. A name that is not code page 932 text ends the run
  // with 43 on unit 30, naming `fileName` (and `nameSource`, where the name
  // was read). The view stays valid as long as this object.
  std::string_view Of(std::string_view fileName,
                      textio::NameSource nameSource = {});

  // Names files in `folder` (a full path ending in its separator, in the
  // system's form, platform::FullFolderName) from now on: Of gives the
  // folder joined with the name, and a refused name is shown in the folder.
  void SetFolder(std::string folder);

 private:
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>
      names_;
  std::string folder_;
};

}  // namespace track

#endif  // ROAD2TRK_TRACK_NATIVE_NAMES_H_
