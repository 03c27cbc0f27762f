#include "voxconv/voxconv.h"

#include "toolio/signal_cleanup.h"

int main(int argc, char** argv) {
  // OUT.wav being written when the run is stopped goes with it.
  toolio::RemoveTemporariesOnSignals();
  return voxconv::RunVoxconv(argc, argv, stdout, stderr);
}
