// Shows one localisation key's text in the UI text element on the same object when it starts;
// a key without a row keeps the element's own text (the template's wording stays readable).
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UiText.h"

enum class TextTransformation { AsIs = 0, ToLower = 1, ToUpper = 2 };

class PelloraLocalizationText : public engine::Component {
    ENGINE_COMPONENT(PelloraLocalizationText)
public:
    std::string key;
    TextTransformation textTransformation = TextTransformation::AsIs;
    engine::Ref<engine::UiText> textComponent;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;

    // Upper or lower case of UTF-8 text (Latin, Greek and Cyrillic letters change case).
    static std::string Transform(const std::string& text, TextTransformation how);
};
