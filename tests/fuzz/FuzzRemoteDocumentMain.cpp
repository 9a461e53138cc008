// libFuzzer program: the configuration document and first-stage reply parsers.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::RemoteDocument(data, size); }
