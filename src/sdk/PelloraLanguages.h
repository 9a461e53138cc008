// The languages the SDK knows. Values 0-42 follow the engine's system-language numbering;
// Hungarian is a second name for 18 and Hindi (43) has no system-language value.
#pragma once

enum class PelloraLanguages {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,  // 10
    Estonian,
    Faroese,
    Finnish,
    French,  // 14
    German,  // 15
    Greek,
    Hebrew,
    Hugarian,  // 18
    Icelandic,
    Indonesian,
    Italian,   // 21
    Japanese,  // 22
    Korean,    // 23
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,  // 28
    Romanian,
    Russian,  // 30
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,  // 34
    Swedish,
    Thai,
    Turkish,  // 37
    Ukrainian,
    Vietnamese,
    ChineseSimplified,   // 40
    ChineseTraditional,  // 41
    Unknown,             // 42
    Hungarian = 18,
    Hindi = 43,
};

// The language's name as the log shows it (18 is "Hugarian", its first name).
const char* PelloraLanguageName(PelloraLanguages language);
