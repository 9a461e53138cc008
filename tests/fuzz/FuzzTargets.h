// Entry points shared by the libFuzzer programs and the corpus-replay test: each takes any bytes
// and must neither crash nor throw.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {
int RemoteDocument(const uint8_t* data, size_t size);
int SavedSettings(const uint8_t* data, size_t size);
}  // namespace fuzz
