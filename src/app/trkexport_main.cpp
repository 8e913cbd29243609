// trkexport: road2trk's track files as GPX, GeoJSON, an SVG map or a web
// map page.
#include "export/run_export.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  return trkexport::RunExport(platform::ProgramArguments(argc, argv));
}
