// trkexport: road2trk's track files as GPX, GeoJSON or an SVG map.
#include "export/run_export.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return trkexport::RunExport(platform::ProgramArguments(argc, argv));
}
