// trkexport: road2trk's track files as GPX, GeoJSON, an SVG map or a web
// map page.
#include "export/run_export.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const int status =
      trkexport::RunExport(platform::ProgramArguments(argc, argv));
  // Every file is closed: a window of its own stays until it is read.
  platform::PauseInOwnConsoleWindow();
  return status;
}
