#include "voxconv/voxconv.h"

int main(int argc, char** argv) { return voxconv::run_voxconv(argc, argv, stdout, stderr); }
