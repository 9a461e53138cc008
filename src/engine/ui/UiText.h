// A UI label: text from a TTF (DejaVu Sans by default, bold optional) with the rich-text
// subset (<size=N>, <color=#RRGGBB[AA]>), alignment in its rectangle, '\n' and word wrap.
// Setting the same text again costs a comparison only: layouts are redone when something changed.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class UiText : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    UiText();

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);
    float fontSize = 36.f;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1.f;

    // The laid-out extent (after the last draw or Measure()).
    Vec2 preferredSize() const { return layout_.size; }
    const TextLayoutResult& layout() const { return layout_; }
    // Lays out now (for tests and code that needs the size before drawing).
    void Measure(float pixelsPerUnit = 1.f);
    Font* font() const { return font_.get(); }

    void Bind(SettingsBinder& b) override;
    void Awake() override;

protected:
    void Populate(UiMesh& mesh, const Rect& r, Color c, float pixelsPerUnit) override;
    bool ContentChanged() override;

private:
    std::string text_;
    std::shared_ptr<Font> font_;
    TextLayout::Scratch scratch_;
    TextLayoutResult layout_;
    struct Style {
        float size;
        bool bold, rich, wrap;
        TextAnchor align;
        float spacing;
        uint64_t fontGeneration;
        bool operator==(const Style&) const = default;
    } last_{};
    bool textDirty_ = true;
};

}  // namespace engine
