/*
 * Reads the locale from the environment and cuts it down to a lowercase language code.
 */
#include "engine/core/Locale.h"

#include <cctype>
#include <cstdlib>

namespace engine {

std::string ProcessLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "";
}

std::string LocaleLanguageCode(const std::string& locale) {
    // With no separator find_first_of returns npos and the whole text is kept.
    std::string code = locale.substr(0, locale.find_first_of("_-.@"));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Compared after the cut, so "C.UTF-8" counts as "C" too.
    if (code == "c" || code == "posix") return "";
    return code;
}

}  // namespace engine
