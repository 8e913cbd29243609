// road2trk: converts a tree of road-map data sets into GPS track files.
#include "driver/command_line.h"
#include "textio/diagnostics.h"
#include "textio/platform.h"

int main(int argc, char** argv) {
  try {
    return driver::RunCommandLine(
        textio::platform::ProgramArguments(argc, argv));
  } catch (const textio::RunEnded& ended) {
    return ended.status;
  }
}
