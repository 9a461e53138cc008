// Whole-file writes that never leave a torn file: write a temporary file beside the target,
// sync it, rename it over the target, then sync the folder so the rename itself is durable.
#pragma once
#include <string>
#include <string_view>

namespace engine {

// False (with `error` set) when any step fails; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);

// Prefix of the temporary files WriteFileAtomically leaves behind if the process dies mid-write.
std::string AtomicTempPrefix(const std::string& path);

// Removes temporary files a killed writer left beside `path`.
void RemoveStaleAtomicTemps(const std::string& path);

}  // namespace engine
