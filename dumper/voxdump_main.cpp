#include "dumper/voxdump.h"

#include "toolio/signal_cleanup.h"

int main(int argc, char** argv) {
  // A WAV file being written when the run is stopped goes with it.
  toolio::RemoveTemporariesOnSignals();
  return dumper::RunVoxdump(argc, argv, stdout, stderr);
}
