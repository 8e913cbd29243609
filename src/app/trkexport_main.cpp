// trkexport: road2trk's track files as GPX, GeoJSON, an SVG map or a web
// map page.
#include "export/run_export.h"
#include "textio/platform.h"

int main(int argc, char** argv) {
  return trkexport::RunExport(textio::platform::ProgramArguments(argc, argv));
}
