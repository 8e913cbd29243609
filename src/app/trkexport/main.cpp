// trkexport: road2trk's track files as GPX, GeoJSON, an SVG map or a web
// map page.
#include "app/trkexport/command_line.h"
#include "messages/road2trk_text.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  const int status =
      trkexport::RunCommandLine(platform::ProgramArguments(argc, argv));
  // Every file is closed: a window of its own stays until it is read.
  platform::PauseInOwnConsoleWindow(
      messages::Text(messages::RoadText::PauseLine));
  return status;
}
