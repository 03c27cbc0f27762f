#include "voxconv/voxconv.h"

int main(int argc, char** argv) { return voxconv::RunVoxconv(argc, argv, stdout, stderr); }
