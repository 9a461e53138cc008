// A libFuzzer program: the build names the entry point of FuzzTargets.h it drives.
#include "FuzzTargets.h"

RUNNER_FUZZ_MAIN(RUNNER_FUZZ_TARGET)
