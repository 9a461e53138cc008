/*
 * Keeps one process-wide record of keys, buttons, pointer position and events, which the Feed
 * calls change and the getters read. The order is BeginFrame, then feeding, then reading: an edge
 * or event fed before BeginFrame is wiped by it, while held state and position stay. The held
 * flags filter out repeats, so a down or up flag marks a real change. Nothing here locks, so
 * feeding and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <array>

namespace engine {
namespace {

constexpr int kButtons = 3;

struct State {
    std::array<bool, static_cast<size_t>(KeyCode::Count)> held{}, down{}, up{};
    std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
    Vec2 position{0.f};
    std::vector<PointerEvent> events;
};

State& S() {
    static State s;
    return s;
}

size_t KeyIndex(KeyCode k) { return static_cast<size_t>(k); }
// Count is also the array size, so indexing with it would run past the end.
bool ValidKey(KeyCode k) { return k != KeyCode::None && k < KeyCode::Count; }
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

}  // namespace

bool Input::GetKey(KeyCode key) { return ValidKey(key) && S().held[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return ValidKey(key) && S().down[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return ValidKey(key) && S().up[KeyIndex(key)]; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().buttonHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().buttonUp[b]; }
Vec2 Input::mousePosition() { return S().position; }
int Input::touchCount() { return S().buttonHeld[0] ? 1 : 0; }
const std::vector<PointerEvent>& Input::pointerEvents() { return S().events; }

void Input::BeginFrame() {
    State& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    s.events.clear();
}

void Input::FeedPointerDown(Vec2 position, int button) {
    if (!ValidButton(button)) return;
    State& s = S();
    s.position = position;
    if (s.buttonHeld[button]) return;  // a second "down" without an "up" changes nothing
    s.buttonHeld[button] = true;
    s.buttonDown[button] = true;
    // Buttons 1 and 2 show up in the flags alone, without an event.
    if (button == 0) s.events.push_back({PointerEventType::Down, position, 0});
}

void Input::FeedPointerUp(Vec2 position, int button) {
    if (!ValidButton(button)) return;
    State& s = S();
    s.position = position;
    if (!s.buttonHeld[button]) return;
    // A press and release fed in one frame leave held false but both edge flags true, so
    // GetMouseButtonDown still reports a quick click.
    s.buttonHeld[button] = false;
    s.buttonUp[button] = true;
    if (button == 0) s.events.push_back({PointerEventType::Up, position, 0});
}

void Input::FeedPointerMove(Vec2 position) {
    State& s = S();
    if (s.position == position) return;
    s.position = position;
    s.events.push_back({PointerEventType::Move, position, 0});
}

void Input::FeedKey(KeyCode key, bool down) {
    if (!ValidKey(key)) return;
    State& s = S();
    size_t i = KeyIndex(key);
    if (down == s.held[i]) return;  // key repeat
    s.held[i] = down;
    (down ? s.down : s.up)[i] = true;
}

void Input::Reset() {
    State& s = S();
    // Only the position survives; held keys and buttons drop without an up flag or an Up event.
    Vec2 keep = s.position;
    s = State{};
    s.position = keep;
}

}  // namespace engine
