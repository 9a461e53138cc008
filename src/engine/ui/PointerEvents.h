// Pointer events the UI delivers to components: implement the handler interfaces on a component
// of the element (or of an ancestor of the element that was hit).
//   down   -> IPointerDownHandler of the element under the pointer
//   moves  -> IBeginDragHandler once the pointer moved `dragThreshold` pixels, then IDragHandler
//   up     -> IPointerUpHandler of the pressed element, IEndDragHandler when dragging, and
//             IPointerClickHandler when released over the element that was pressed
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

struct UiRaycastResult {
    Ref<GameObject> gameObject;
    // Screen pixels of the hit; the zero vector when the pointer is over nothing.
    Vec2 screenPosition{0.f};
    bool isValid() const { return static_cast<bool>(gameObject); }
};

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0.f};  // current screen position (pixels, origin bottom-left)
    Vec2 delta{0.f};     // since the previous event
    Vec2 pressPosition{0.f};
    UiRaycastResult pointerCurrentRaycast;
    UiRaycastResult pointerPressRaycast;
    Ref<GameObject> pointerPress;  // handler object that took the press
    Ref<GameObject> pointerDrag;   // handler object that receives drags
    bool dragging = false;
    bool eligibleForClick = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace engine
