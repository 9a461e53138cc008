/*
 * Splits a string into styled runs in one pass from left to right. The runs hold byte offsets into
 * the source, so no text is copied until Strip joins them. Size and colour each have their own
 * stack, whose top styles the text that follows, so the two kinds of tag may close in crossed
 * order. A tag takes effect only once the text before it has been flushed with the old style.
 */
#include "engine/ui/RichText.h"

#include <array>
#include <charconv>
#include <string>

namespace engine {
namespace {

// Limit for each of the two stacks: a seventeenth size opened inside sixteen others is not pushed,
// and its tag stays visible as text.
constexpr int kMaxDepth = 16;

struct Stack {
    std::array<float, kMaxDepth> sizes{};
    int sizeDepth = 0;
    std::array<Color, kMaxDepth> colors{};
    int colorDepth = 0;
};

enum class Tag { None, OpenSize, CloseSize, OpenColor, CloseColor };

// Recognises a tag spanning [0, close] of `t` (t starts with '<', close is the index of '>').
Tag ReadTag(std::string_view t, float& size, Color& color) {
    std::string_view body = t.substr(1, t.size() - 2);
    if (body == "/size") return Tag::CloseSize;
    if (body == "/color") return Tag::CloseColor;
    if (body.substr(0, 5) == "size=") {
        std::string_view v = body.substr(5);
        if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
        float n = 0.f;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole value must be a number, so "20px" fails because parsing stops at the p. The
        // negated test also turns away NaN, for which n > 0 is false.
        if (ec != std::errc() || p != v.data() + v.size() || !(n > 0.f) || n > 10000.f) return Tag::None;
        size = n;
        return Tag::OpenSize;
    }
    if (body.substr(0, 6) == "color=") {
        std::string_view v = body.substr(6);
        if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
        // Seven characters are '#' and six digits; nine add two for alpha.
        if (v.size() != 7 && v.size() != 9) return Tag::None;
        if (!Color::FromHex(v.data(), v.size(), color)) return Tag::None;
        return Tag::OpenColor;
    }
    return Tag::None;
}

}  // namespace

void RichText::Parse(std::string_view text, std::vector<TextRun>& out) {
    out.clear();
    Stack st;
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        // Two tags side by side have no text between them, so no empty run is made.
        if (end <= runStart) return;
        TextRun r;
        r.begin = runStart;
        r.end = end;
        r.size = st.sizeDepth > 0 ? st.sizes[st.sizeDepth - 1] : 0.f;
        r.hasColor = st.colorDepth > 0;
        if (r.hasColor) r.color = st.colors[st.colorDepth - 1];
        // Merge with the previous run when the style matches and the text is contiguous.
        if (!out.empty()) {
            TextRun& last = out.back();
            if (last.end == r.begin && last.size == r.size && last.hasColor == r.hasColor &&
                (!r.hasColor || last.color == r.color)) {
                last.end = r.end;
                return;
            }
        }
        out.push_back(r);
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        size_t close = text.find('>', i + 1);
        size_t nextOpen = text.find('<', i + 1);
        // In "1 < 2 <size=20>" the first '<' meets another '<' before any '>', so it is passed as
        // text and the real tag is still found.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            ++i;  // a lone '<' is text
            continue;
        }
        float size = 0.f;
        Color color;
        Tag tag = ReadTag(text.substr(i, close - i + 1), size, color);
        bool consumed = false;
        switch (tag) {
            case Tag::OpenSize:
                if (st.sizeDepth < kMaxDepth) {
                    flush(i);
                    st.sizes[st.sizeDepth++] = size;
                    consumed = true;
                }
                break;
            case Tag::OpenColor:
                if (st.colorDepth < kMaxDepth) {
                    flush(i);
                    st.colors[st.colorDepth++] = color;
                    consumed = true;
                }
                break;
            case Tag::CloseSize:
                if (st.sizeDepth > 0) {
                    flush(i);
                    --st.sizeDepth;
                    consumed = true;
                }
                break;
            case Tag::CloseColor:
                if (st.colorDepth > 0) {
                    flush(i);
                    --st.colorDepth;
                    consumed = true;
                }
                break;
            case Tag::None:
                break;
        }
        // "a<size=20>b</size>c" gives the runs [0,1), [10,11) and [18,19) with sizes 0, 20 and 0.
        // A tag that is not consumed leaves runStart alone, so it stays in the current run.
        if (consumed) {
            i = close + 1;
            runStart = i;
        } else {
            ++i;
        }
    }
    flush(text.size());
}

std::string RichText::Strip(std::string_view text) {
    std::vector<TextRun> runs;
    Parse(text, runs);
    std::string s;
    for (auto& r : runs) s.append(text.substr(r.begin, r.end - r.begin));
    return s;
}

}  // namespace engine
