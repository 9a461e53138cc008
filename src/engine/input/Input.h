// Pointer and key state of the frame. The platform feeds events between frames; game and UI
// code read them during the frame. One pointer only: the mouse, or the first finger on a touch
// screen (later fingers are ignored until it lifts). Positions are pixels of the drawn frame
// with the origin at the bottom-left, the same space as Camera::WorldToScreenPoint.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class KeyCode : uint8_t {
    None = 0,
    Backspace,
    Tab,
    Return,
    Escape,
    Space,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// The phone's back key is Escape on desktop.
inline constexpr KeyCode kBackKey = KeyCode::Escape;

enum class PointerEventType : uint8_t { Down, Up, Move };

struct PointerEvent {
    PointerEventType type = PointerEventType::Move;
    Vec2 position{0.f};
    int pointerId = 0;  // 0: the mouse or the first finger
};

class Input {
public:
    // ---- reading (during the frame) ----
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);  // went down since the previous frame
    static bool GetKeyUp(KeyCode key);
    // Button 0 is the pointer (left mouse button or the first finger); 1 right, 2 middle.
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vec2 mousePosition();
    // 1 while the pointer is pressed, else 0.
    static int touchCount();
    // This frame's pointer events in arrival order (the UI dispatches them at frame begin).
    static const std::vector<PointerEvent>& pointerEvents();

    // ---- feeding (the platform, or a test) ----
    // Starts a new frame: "down"/"up" flags and the event list of the previous frame are cleared.
    static void BeginFrame();
    static void FeedPointerDown(Vec2 position, int button = 0);
    static void FeedPointerUp(Vec2 position, int button = 0);
    static void FeedPointerMove(Vec2 position);
    static void FeedKey(KeyCode key, bool down);
    // Everything released and cleared (new engine, focus lost).
    static void Reset();
};

}  // namespace engine
