#include "dumper/voxdump.h"

int main(int argc, char** argv) { return dumper::run_voxdump(argc, argv, stdout, stderr); }
