/*
 * Fills a text component with the localised string for its key when it starts, changing the case
 * if asked. Transform walks the UTF-8 bytes and maps one- and two-byte characters through
 * OtherCase, leaving longer ones as they are.
 */
#include "sdk/ui/PelloraLocalizationText.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "sdk/PelloraLocalization.h"

void PelloraLocalizationText::Bind(engine::SettingsBinder& b) {
    b("key", key)("textTransformation", textTransformation);
}

void PelloraLocalizationText::Start() {
    if (!textComponent) textComponent = gameObject()->GetComponent<engine::UiText>();
    std::string text = PelloraLocalization::GetLocalizedText(key);
    // An unknown key keeps the text already in the component, which still goes through Transform
    // below.
    if (PelloraLocalization::keyNotFound) text = textComponent ? textComponent->text() : std::string();
    text = Transform(text, textTransformation);
    if (textComponent) {
        textComponent->SetText(text);
    } else {
        engine::Log::Error("No Text component attached!!");
    }
}

namespace {

// The other case of one code point, for the scripts the SDK's languages use.
char32_t OtherCase(char32_t c, bool upper) {
    auto between = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    if (upper) {
        // Upper case lies 0x20 below: 0x44F becomes 0x42F. The division sign 0xF7 has no case, and
        // 0x3C2 stays because 0x3A2 is unassigned.
        if (between(U'a', U'z') || (between(0xE0, 0xFE) && c != 0xF7) || between(0x3B1, 0x3C9) || between(0x430, 0x44F))
            return c == 0x3C2 ? c : c - 0x20;
        if (between(0x450, 0x45F)) return c - 0x50;
        if (between(0x100, 0x17F) && (c & 1)) return c - 1;
    } else {
        if (between(U'A', U'Z') || (between(0xC0, 0xDE) && c != 0xD7) || between(0x391, 0x3A9) || between(0x410, 0x42F))
            return c == 0x3A2 ? c : c + 0x20;
        if (between(0x400, 0x40F)) return c + 0x50;
        if (between(0x100, 0x17F) && !(c & 1)) return c + 1;
    }
    return c;
}

}  // namespace

std::string PelloraLocalizationText::Transform(const std::string& text, TextTransformation how) {
    if (how == TextTransformation::AsIs) return text;
    bool upper = how == TextTransformation::ToUpper;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; a stray continuation byte counts as 1.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        // Bytes from 0x80 up that land here, including a sequence cut off by the end of the text,
        // are copied unchanged.
        if (len == 1 || i + len > text.size()) {
            out += static_cast<char>(b < 0x80 ? static_cast<unsigned char>(OtherCase(b, upper)) : b);
            ++i;
            continue;
        }
        if (len != 2) {  // the scripts changed here all lie in the two-byte range
            out.append(text, i, len);
            i += len;
            continue;
        }
        // Upper-casing C3 A9 decodes to 0xE9, maps to 0xC9 and is written as C3 89. OtherCase
        // keeps two-byte characters in the two-byte range, so the length never changes.
        char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
        char32_t o = OtherCase(c, upper);
        out += static_cast<char>(0xC0 | (o >> 6));
        out += static_cast<char>(0x80 | (o & 0x3F));
        i += 2;
    }
    return out;
}
