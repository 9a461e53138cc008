// libFuzzer program: the settings file record and the SDK settings loader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::SavedSettings(data, size); }
