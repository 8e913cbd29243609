// road2trk: converts a tree of road-map data sets into GPS track files.
#include "app/road2trk/command_line.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  try {
    return road2trk::RunCommandLine(platform::ProgramArguments(argc, argv));
  } catch (const textio::RunEnded& ended) {
    return ended.status;
  }
}
