#include "linker/voxgen.h"

int main(int argc, char** argv) {
  return linker::run_voxgen(argc, argv, linker::default_linker_environment());
}
