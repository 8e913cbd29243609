// road2trk: converts a tree of road-map data sets into GPS track files.
#include "app/road2trk/command_line.h"
#include "messages/road2trk_text.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  int status;
  try {
    status = road2trk::RunCommandLine(platform::ProgramArguments(argc, argv));
  } catch (const textio::RunEnded& ended) {
    status = ended.status;
  }
  // Every file is closed and the folder's lock let go: a window of its own
  // stays until the run's last lines are read.
  platform::PauseInOwnConsoleWindow(
      messages::Text(messages::RoadText::PauseLine));
  return status;
}
