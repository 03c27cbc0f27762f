/*
 * Passes the command line on and returns the run's exit code.
 */
#include "tool/writer_run.h"

int main(int argc, char** argv) { return writer::RunVoxwriter(argc, argv); }
