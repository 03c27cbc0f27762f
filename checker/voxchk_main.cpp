/*
 * Runs voxchk on standard output and exits with its code.
 */
#include "checker/voxchk.h"

int main(int argc, char** argv) { return checker::RunVoxchk(argc, argv, stdout); }
