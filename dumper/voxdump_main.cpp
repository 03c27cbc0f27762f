#include "dumper/voxdump.h"

int main(int argc, char** argv) { return dumper::RunVoxdump(argc, argv, stdout, stderr); }
