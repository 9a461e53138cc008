// Entry points shared by the libFuzzer programs and the corpus-replay test: each takes any bytes
// and must neither crash nor throw. One per parser of outside or hand-written input.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {
int RemoteDocument(const uint8_t* data, size_t size);
int SavedSettings(const uint8_t* data, size_t size);
int ContentTemplate(const uint8_t* data, size_t size);
int PrefsStore(const uint8_t* data, size_t size);
int RichTextMarkup(const uint8_t* data, size_t size);
int AnimatorControllerJson(const uint8_t* data, size_t size);
int MaterialJson(const uint8_t* data, size_t size);
int InstallReferrer(const uint8_t* data, size_t size);
}  // namespace fuzz

// The libFuzzer program of each target is this one line, in its own file.
#define RUNNER_FUZZ_MAIN(target) \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::target(data, size); }
