// road2trk: converts a tree of road-map data sets into GPS track files.
#include "driver/run_batch.h"
#include "textio/diagnostics.h"

int main() {
  try {
    driver::RunBatch();
    return textio::EndRun();
  } catch (const textio::RunEnded& ended) {
    return ended.status;
  }
}
