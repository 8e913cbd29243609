// trkexport: road2trk's track files as GPX, GeoJSON, an SVG map or a web
// map page.
#include "app/trkexport/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  return trkexport::RunCommandLine(platform::ProgramArguments(argc, argv));
}
