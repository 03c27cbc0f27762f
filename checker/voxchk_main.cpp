#include "checker/voxchk.h"

int main(int argc, char** argv) { return checker::run_voxchk(argc, argv, stdout); }
