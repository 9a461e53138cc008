// Builds a UI element in code (showcases, stand-in overlays): a new object under `parent` with
// component T and its rect placed by anchors, position and size.
#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

template <class T>
T* CreateUiElement(const char* name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
    GameObject* go = GameObject::Create(name, parent);
    T* c = go->AddComponent<T>();
    RectTransform* rt = go->GetComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return c;
}

}  // namespace engine
