/*
 * Holds a label's string and style and turns them into glyph quads through TextLayout.
 * ContentChanged reports whether text, style or font differ from the last check, and Populate lays
 * the text out and fills the mesh. Measure does the layout early.
 */
#include "engine/ui/UiText.h"

#include "engine/content/SettingsBinder.h"

namespace engine {

// Labels let pointer hits through to the graphic beneath them unless this is switched on.
UiText::UiText() { raycastTarget = false; }

void UiText::SetText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t);
    textDirty_ = true;
}

// Asking uses up the change: a second call with nothing new returns false. The font's generation
// is compared too, so a new generation counts as a change.
bool UiText::ContentChanged() {
    if (auto want = Font::Default(bold); want != font_) font_ = std::move(want);
    Style s{fontSize, bold, richText, wrap, alignment, lineSpacing, font_ ? font_->generation() : 0};
    bool changed = textDirty_ || !(s == last_);
    last_ = s;
    textDirty_ = false;
    return changed;
}

void UiText::Measure(float pixelsPerUnit) {
    ContentChanged();
    if (!font_) return;
    RectTransform* rt = rectTransform();
    Vec2 size = rt ? rt->size() : Vec2(1e6f);
    TextStyle st{fontSize, color, alignment, richText, wrap, lineSpacing, pixelsPerUnit};
    TextLayout::Layout(*font_, text_, st, size, scratch_, layout_);
    // ContentChanged above has consumed the change, so the graphic is marked dirty by hand.
    SetDirty();
}

void UiText::Populate(UiMesh& m, const Rect& r, Color c, float pixelsPerUnit) {
    if (!font_) font_ = Font::Default(bold);
    if (!font_) return;
    m.texture = font_->id();
    TextStyle st{fontSize, c, alignment, richText, wrap, lineSpacing, pixelsPerUnit};
    TextLayout::Layout(*font_, text_, st, r.size(), scratch_, layout_);
    Vec2 o = r.min();
    for (const GlyphQuad& q : layout_.quads) {
        // Tagged runs keep their own colour but fade with the label.
        Color qc = q.color;
        qc.a *= c.a;
        m.Quad(o + q.min, o + q.max, qc, q.uvMin, q.uvMax);
    }
}

void UiText::Bind(SettingsBinder& b) {
    Graphic::Bind(b);
    // Bound through a copy, so that a new string passes through SetText and marks the text dirty.
    std::string t = text_;
    b("text", t)("fontSize", fontSize)("bold", bold)("alignment", alignment)("richText", richText)("wrap", wrap)(
        "lineSpacing", lineSpacing);
    SetText(t);
}

void UiText::Awake() {
    Graphic::Awake();
    font_ = Font::Default(bold);
}

}  // namespace engine
