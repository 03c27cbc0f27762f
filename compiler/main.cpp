// qv7gen: the voice script compiler. Usage: qv7gen script-path output-path [parameter ...]
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) { return qv7::RunQv7gen(argc, argv, stdout, stderr); }
