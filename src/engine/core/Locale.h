// The process locale as the C library and the desktop set it: LC_ALL, then LC_MESSAGES, then
// LANG (the first that is set and not empty), e.g. "pl_PL.UTF-8"; "" when none is.
#pragma once
#include <string>

namespace engine {

std::string ProcessLocale();
// The language part of a locale ("pl" of "pl_PL.UTF-8"); "" for "C", "POSIX" or "".
std::string LocaleLanguageCode(const std::string& locale);

}  // namespace engine
