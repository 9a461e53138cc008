/*
 * Makes, parses and prints 128-bit identifiers held as two 64-bit words. Parse and WriteText share
 * the same digit order and hyphen places, so written text reads back as the same value.
 */
#include "engine/core/Guid.h"

#include <random>

namespace engine {
namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Guid Guid::NewGuid() {
    // One generator per thread, seeded once from the OS: cheap, and never the seeded game stream.
    thread_local std::mt19937_64 gen{[] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }()};
    Guid g{gen(), gen()};
    // The version is the first digit of the third group, bits 12 to 15 of hi: low digits 9abc
    // become 4abc.
    g.hi = (g.hi & ~0xF000ull) | 0x4000ull;                  // version 4
    g.lo = (g.lo & ~(0xC000ull << 48)) | (0x8000ull << 48);  // RFC 4122 variant
    return g;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    const bool hyphenated = text.size() == 36;
    if (!hyphenated && text.size() != 32) return std::nullopt;
    Guid g;
    int digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int v = HexValue(text[i]);
        if (v < 0) return std::nullopt;
        uint64_t& word = digits < 16 ? g.hi : g.lo;
        // Digits shift in from the right, so the first one read ends up highest.
        word = (word << 4) | static_cast<uint64_t>(v);
        ++digits;
    }
    return g;
}

void Guid::WriteText(char* out) const {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        // These count digits, while Parse counts characters: character 13 there is digit 12 here,
        // after one hyphen.
        if (i == 8 || i == 12 || i == 16 || i == 20) *out++ = '-';
        uint64_t word = i < 16 ? hi : lo;
        // Digit 0 needs a shift of 60 and digit 15 a shift of 0; digit 16 starts again at 60 in
        // lo.
        int shift = (15 - (i % 16)) * 4;
        *out++ = kHex[(word >> shift) & 0xF];
    }
}

std::string Guid::ToString() const {
    std::string out(kTextLength, '\0');
    WriteText(out.data());
    return out;
}

}  // namespace engine
