/*
 * Opens an SDL window with an OpenGL context, starts the renderer on it, then runs each frame's
 * input, timing and presentation. Creation tries OpenGL ES first unless desktop GL is asked for,
 * and hands back a backend only once the renderer has started. In a frame, events are turned into
 * Input calls and engine broadcasts, the frame's delta is taken, and the picture is rendered,
 * copied to the window and swapped. The drawable size is shared by the pointer mapping, the
 * renderer and Screen, so a resize updates them together. The frame start noted with the delta is
 * what the frame cap later waits against.
 */
#include "engine/platform/WindowBackend.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace engine {

// Owns the SDL handles, so an early return during creation releases whatever had been opened by
// then. The finger id means something only while fingerDown is true.
struct WindowBackend::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool initialized = false;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    bool minimized = false;

    // The context goes before its window and the subsystems go last, since each depends on the
    // next. The checks let this run on a half-built state.
    ~Sdl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (initialized) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

namespace {

// F4: every enabled collider as a wireframe; triggers yellow, bodies green, static ones cyan.
void DrawColliders() {
    for (const ColliderDebugShape& s : Physics::DebugShapes()) {
        Color c = s.isTrigger ? Color(1.f, 0.9f, 0.2f, 1.f)
                  : s.hasBody ? Color(0.3f, 1.f, 0.3f, 1.f)
                              : Color(0.3f, 0.9f, 1.f, 1.f);
        switch (s.kind) {
            case ColliderShapeKind::Box:
                DebugDraw::WireBox(s.position, s.halfExtents, s.rotation, c);
                break;
            case ColliderShapeKind::Sphere:
                DebugDraw::WireSphere(s.position, s.radius, c);
                break;
            case ColliderShapeKind::Capsule: {
                // The wire capsule runs along +y; turn it onto the collider's axis.
                Quat toAxis = s.axis == 0   ? math::AngleAxis(-90.f, math::kForward)
                              : s.axis == 2 ? math::AngleAxis(90.f, math::kRight)
                                            : Quat(1.f, 0.f, 0.f, 0.f);
                // The product applies toAxis first, in the capsule's own frame, and the collider's
                // rotation second; swapped, a rotated collider's capsule would point the wrong
                // way. Which way the quarter turn goes does not matter, as a capsule is the same
                // at both ends.
                DebugDraw::WireCapsule(s.position, s.radius, s.height, s.rotation * toAxis, c);
                break;
            }
            case ColliderShapeKind::Mesh:
                if (s.meshVertices && s.meshIndices) {
                    const auto& v = *s.meshVertices;
                    const auto& idx = *s.meshIndices;
                    // Adding 2 to i, rather than subtracting from the unsigned size, keeps an
                    // empty list from wrapping around. Leftover indices are ignored: 7 of them
                    // give the triangles at 0 and 3 and stop at 6.
                    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                        // One index out of range drops the whole triangle, so no vertex is read
                        // past the end of the array.
                        if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
                        // Only rotation and position are applied here, so the vertices must
                        // already carry the object's scale.
                        Vec3 a = s.position + s.rotation * v[idx[i]], b = s.position + s.rotation * v[idx[i + 1]],
                             d = s.position + s.rotation * v[idx[i + 2]];
                        DebugDraw::Line(a, b, c);
                        DebugDraw::Line(b, d, c);
                        DebugDraw::Line(d, a, c);
                    }
                }
                break;
        }
    }
}

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two readings mean anything; double keeps those precise even when the
// count is large.
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

KeyCode MapKey(SDL_Keycode k) {
    // The three range mappings need KeyCode to number its letters, digits and function keys
    // consecutively, as SDL does: SDLK_c is 2 past SDLK_a, so it becomes KeyCode::A + 2. Inserting
    // a value inside one of those runs would shift the keys after it.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the phone's back key
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        default:
            return KeyCode::None;
    }
}

// An unset variable gives null and counts as no request, as does any value other than "desktop" in
// whatever letter case.
bool DesktopGlRequested() {
    const char* v = SDL_getenv("RUNNER_GL");
    return v && SDL_strcasecmp(v, "desktop") == 0;
}

// Window plus context of one API. The window is made again for each try because the surface
// configuration (ES or desktop renderable) is chosen when the window is created.
enum class OpenResult { Ok, NoWindow, NoContext };
// Success leaves both handles set, and either failure leaves both null, so the caller can try
// again with the other API or give up without cleaning up.
OpenResult OpenWindow(WindowBackend::Sdl& s, const WindowOptions& options, bool desktop) {
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    // Clears what an earlier try asked for. The attributes have to be set before the window is
    // created, because SDL picks the window's pixel format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, desktop ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 3 : 0);
    // Exactly 8 bits per channel: EGL offers 10-bit configs first, which would change the picture.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own targets
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // With high DPI allowed, the drawable can have more pixels than the window has points, so the
    // two sizes are queried separately and pointer positions are scaled between them.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (!s.window) return OpenResult::NoWindow;
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return OpenResult::NoContext;
    }
    return OpenResult::Ok;
}

int MapButton(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

// Returns null on failure, after logging the reason; the local pointer then destroys the partly
// built backend. An Engine must already exist, because the renderer is one of its systems.
std::unique_ptr<WindowBackend> WindowBackend::Create(const WindowOptions& options) {
    if (!Engine::HasCurrent()) {
        Log::Error("window backend: no engine to render");
        return nullptr;
    }
    std::unique_ptr<WindowBackend> b(new WindowBackend());
    b->options_ = options;
    b->sdl_ = std::make_unique<Sdl>();
    Sdl& s = *b->sdl_;
    // SDL chooses its video driver while the subsystem starts, so this hint has to come before
    // SDL_InitSubSystem.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touch and mouse are handled separately: no synthesized duplicates either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("window backend: SDL video cannot start: {}", SDL_GetError());
        return nullptr;
    }
    // Set only after a successful start, so the destructor never quits subsystems this object did
    // not start.
    s.initialized = true;
    bool desktop = options.desktopGl || DesktopGlRequested();
    // When desktop GL is requested, NoContext merely stands for "ES not tried": it passes the
    // window check below, and the fallback warning is skipped because desktop is already true.
    OpenResult opened = desktop ? OpenResult::NoContext : OpenWindow(s, options, false);
    // A missing window ends the attempt at once; only a missing context leads to the desktop try.
    if (opened == OpenResult::NoWindow) {
        Log::Error("window backend: cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    if (!desktop && opened == OpenResult::NoContext) {
        Log::Warning(
            "window backend: no OpenGL ES 3.0 context ({}); falling back to desktop OpenGL 3.3 core with "
            "the same shaders",
            SDL_GetError());
        desktop = true;
    }
    if (desktop) {
        // By now desktop is true for a request and for a fallback alike, so the request is tested
        // again to log this only when it was made.
        if (options.desktopGl || DesktopGlRequested())
            Log::Info("window backend: desktop OpenGL 3.3 core requested instead of OpenGL ES 3.0");
        if (OpenWindow(s, options, true) != OpenResult::Ok) {
            Log::Error("window backend: no OpenGL context (ES 3.0 or desktop 3.3 core): {}", SDL_GetError());
            return nullptr;
        }
    }
    b->desktopGl_ = desktop;
    // The GL string queries, the swap interval and the renderer's start all act on the current
    // context, so this comes before them.
    SDL_GL_MakeCurrent(s.window, s.context);
    if (!options.offscreen && options.vsync && SDL_GL_SetSwapInterval(1) != 0)
        Log::Debug("window backend: vsync unavailable; the frame cap alone paces frames");
    if (options.offscreen) SDL_GL_SetSwapInterval(0);
    SDL_GL_GetDrawableSize(s.window, &b->width_, &b->height_);
    // If SDL reports no usable drawable size, the requested size stands in, so the renderer does
    // not start with a zero dimension.
    if (b->width_ <= 0 || b->height_ <= 0) {
        b->width_ = options.width;
        b->height_ = options.height;
    }
    Log::Debug("window backend: {} on {} ({}x{}, {})", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)), b->width_, b->height_,
               options.offscreen ? "offscreen" : "window");

    Engine& engine = Engine::Current();
    // A RenderSystem the engine already has is reused, so a second one is not added.
    RenderSystem* rs = engine.GetSystem<RenderSystem>();
    if (!rs) rs = &engine.AddSystem<RenderSystem>();
    // False only for a visible window with readBack set; offscreen passes true whatever readBack
    // says.
    rs->SetComposeToWindow(options.offscreen || !options.readBack);
    if (!rs->Initialize(b->width_, b->height_)) {
        Log::Error("window backend: the renderer could not start");
        return nullptr;
    }
    // Stored only after Initialize succeeds, since the destructor shuts down whatever renderer is
    // stored here.
    b->renderer_ = rs;
    // A collider source installed earlier is kept.
    if (!DebugDraw::HasColliderSource()) DebugDraw::SetColliderSource(DrawColliders);
    Screen::SetSize(b->width_, b->height_);
    Input::Reset();
    // Starts the clock after all the setup, so the first frame's delta does not include the time
    // spent opening the window and starting the renderer.
    b->lastTick_ = NowSeconds();
    b->frameStart_ = b->lastTick_;
    return b;
}

WindowBackend::~WindowBackend() {
    // The renderer shuts down while its context is still alive and current, because GL objects can
    // only be released through it; the SDL handles go afterwards. The RenderSystem must therefore
    // still exist when the backend is destroyed.
    if (sdl_ && sdl_->context) {
        SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
        if (renderer_) renderer_->Shutdown();
    }
    sdl_.reset();
}

bool WindowBackend::PumpEvents(Engine& engine) {
    // Opens the new input frame before any event is fed, so this batch belongs to the frame about
    // to run.
    Input::BeginFrame();
    Sdl& s = *sdl_;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(s.window, &winW, &winH);
    // Window coordinates (top-left origin, points) to drawable pixels with a bottom-left origin.
    auto toPixels = [&](float x, float y) {
        // With an 800x600 window and a 1600x1200 drawable the scale is 2, so (100, 50) becomes
        // (200, 1100). The sizes are captured by reference, so events after a resize in the same
        // batch use the new scale; the lower bound of 1 avoids dividing by zero.
        float sx = static_cast<float>(width_) / static_cast<float>(std::max(1, winW));
        float sy = static_cast<float>(height_) / static_cast<float>(std::max(1, winH));
        return Vec2(x * sx, static_cast<float>(height_) - y * sy);
    };
    SDL_Event e;
    bool keepRunning = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on after a quit request, so the remaining events are still
                // delivered before false is returned.
                keepRunning = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        keepRunning = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        engine.BroadcastFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        Input::Reset();  // keys held while focus leaves would stay down forever
                        engine.BroadcastFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // The flag pairs each pause with one resume: a repeated minimize is not
                        // announced twice, and a restore from the maximized state sends no resume.
                        if (!s.minimized) engine.BroadcastPause(true);
                        s.minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (s.minimized) engine.BroadcastPause(false);
                        s.minimized = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        // The renderer, Screen and both sizes used by toPixels change together;
                        // updating only some would put pointer positions out of step with the
                        // picture.
                        SDL_GL_GetDrawableSize(s.window, &width_, &height_);
                        renderer_->Resize(width_, height_);
                        Screen::SetSize(width_, height_);
                        SDL_GetWindowSize(s.window, &winW, &winH);
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                engine.BroadcastPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                engine.BroadcastPause(false);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The system repeats key-down events while a key is held; dropping them makes a
                // long hold a single press.
                if (!e.key.repeat) Input::FeedKey(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Mouse events that SDL made from touches are dropped, since the finger cases
                // below already feed those touches.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int button = MapButton(e.button.button);
                Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    Input::FeedPointerDown(p, button);
                else
                    Input::FeedPointerUp(p, button);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::FeedPointerMove(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            // Finger positions are fractions of the window with the origin at the top left, so
            // they scale by the drawable size directly: (0.25, 0.25) in 1600x1200 becomes (400,
            // 900).
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Only the first finger counts; the rest are ignored until it lifts.
                Vec2 p(e.tfinger.x * static_cast<float>(width_), (1.f - e.tfinger.y) * static_cast<float>(height_));
                if (e.type == SDL_FINGERDOWN) {
                    // A second finger is not remembered. If it is still resting when the first
                    // lifts, its motion stays ignored, and only a new touch becomes the pointer.
                    if (s.fingerDown) break;
                    s.fingerDown = true;
                    s.finger = e.tfinger.fingerId;
                    Input::FeedPointerDown(p, 0);
                } else if (s.fingerDown && e.tfinger.fingerId == s.finger) {
                    if (e.type == SDL_FINGERUP) {
                        s.fingerDown = false;
                        Input::FeedPointerUp(p, 0);
                    } else {
                        Input::FeedPointerMove(p);
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    // The developer toggles belong to the window: a headless run has no keyboard to press them.
    if (Input::GetKeyDown(KeyCode::F3)) renderer_->showFrameTimes = !renderer_->showFrameTimes;
    if (Input::GetKeyDown(KeyCode::F4)) renderer_->showColliders = !renderer_->showColliders;
    return keepRunning;
}

// Call this before Present in each frame, as it also notes the start time the frame cap counts
// from. Offscreen runs get a fixed step of 1/fps, so their game time does not depend on how long
// drawing takes.
float WindowBackend::NextFrameDelta() {
    int fps = Engine::HasCurrent() ? PacedFrameRate(Engine::Current()) : 60;
    double now = NowSeconds();
    frameStart_ = now;
    if (options_.offscreen) {
        lastTick_ = now;
        return 1.f / static_cast<float>(fps);
    }
    // Wall time since the previous call, so it includes the wait at the end of the last Present.
    double dt = now - lastTick_;
    lastTick_ = now;
    return static_cast<float>(std::max(0.0, dt));
}

void WindowBackend::Present(Engine& engine) {
    Sdl& s = *sdl_;
    // The order matters: the scene is rendered into the renderer's own targets, the frame is
    // finished, the result is copied to the window's buffer, and the swap shows it.
    SDL_GL_MakeCurrent(s.window, s.context);
    engine.Render();
    renderer_->FinishFrame();
    renderer_->BlitToDefault(width_, height_);
    SDL_GL_SwapWindow(s.window);
    if (options_.offscreen) return;  // a virtual clock: no reason to wait
    // Frame cap at the target rate (vsync may already have waited).
    double target = frameStart_ + 1.0 / PacedFrameRate(engine);
    double now = NowSeconds();
    // At 60 frames a second, a frame begun at 10.000 s is due at about 10.0167 s, so one ready at
    // 10.010 s sleeps some 6.7 ms. A late frame does not wait, and the next deadline counts from
    // its own start, so lost time is not made up.
    if (now < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - now));
}

// Reading pixels goes through GL, so the context is made current first, in case another one was
// selected since the last Present.
Image WindowBackend::CaptureFrame() const {
    SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
    return renderer_->ReadPixels();
}

bool WindowBackend::Screenshot(const std::string& path) {
    SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
    return renderer_->WriteScreenshot(path);
}

// Lets callers that know only AppBackend create a window; a null from Create passes through as
// null.
std::unique_ptr<AppBackend> CreateWindowBackend(const WindowOptions& options) { return WindowBackend::Create(options); }

}  // namespace engine
