// Small helpers of the SDK: file reads, text measured in UTF-16 units (the unit the publisher's
// limits are given in), URL percent-encoding and the machine's identity. Files are written with
// the engine's WriteFileAtomically.
#pragma once
#include <optional>
#include <string>

namespace sdk {

// nullopt when the file cannot be read (`error` set).
std::optional<std::string> ReadFile(const std::string& path, std::string* error = nullptr);
bool FileExists(const std::string& path);

// Length of UTF-8 `text` in UTF-16 code units (invalid bytes count as one unit each).
size_t Utf16Length(const std::string& text);
// The longest prefix of whole characters that is at most `units` UTF-16 units long.
std::string Utf16Prefix(const std::string& text, size_t units);

// RFC 3986 percent-encoding of a query value or path segment (unreserved characters unchanged).
std::string PercentEncode(const std::string& value);

// The address as it may be written to a log: every query value (device and advertising ids,
// install facts) replaced by "***", keys and the rest of the address kept.
std::string RedactQueryValues(const std::string& url);

// Device facts for the SDK (overridable from the SDK settings file).
std::string DeviceModel();
std::string OperatingSystem();
std::string DeviceUniqueIdentifier();

}  // namespace sdk
