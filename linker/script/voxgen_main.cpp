/*
 * Hands the command line to the linker with its default environment; the result becomes the exit
 * status.
 */
#include "linker/voxgen.h"

int main(int argc, char** argv) {
  return linker::RunVoxgen(argc, argv, linker::DefaultLinkerEnvironment());
}
