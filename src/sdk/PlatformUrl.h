// Opens an address with the platform's URL opener (the browser or the store app), through the
// native bridge like every other platform call. Only http and https addresses are handed over:
// an address may come from the remote configuration, and other schemes could start anything.
#pragma once
#include <string>

namespace sdk {

// False (logged) when the address is refused or the platform could not open it.
bool OpenURL(const std::string& url);
// http:// or https:// followed by a host, with no control characters or blanks.
bool IsOpenableUrl(const std::string& url);

}  // namespace sdk
