#include "linker/voxgen.h"

#include "toolio/signal_cleanup.h"

int main(int argc, char** argv) {
  // The workbench's time bound ends a run with SIGTERM: its hidden images go with it.
  toolio::RemoveTemporariesOnSignals();
  return linker::RunVoxgen(argc, argv, linker::DefaultLinkerEnvironment());
}
