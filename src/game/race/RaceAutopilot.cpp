#include "game/race/RaceAutopilot.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/time/Time.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/Utilities.h"

#if RUNNER_HAS_ENGINE_RENDER
#include "engine/render/Screen.h"
#endif

namespace game {

using engine::Vec3;
namespace math = engine::math;

std::string LevelResult::Line() const {
    return fmt::format("level {} entry {} of {} time {:.2f} s deaths {}{}", level, entry, levelsInList, timeSeconds,
                       deaths, finished ? "" : " unfinished");
}

std::string LevelResult::Json() const {
    return fmt::format(R"({{"level":{},"entry":{},"levels_in_list":{},"time_s":{:.3f},"deaths":{},"finished":{}}})", level,
                       entry, levelsInList, timeSeconds, deaths, finished ? "true" : "false");
}

void RaceAutopilot::Bind(engine::SettingsBinder& b) {
    b("touchDelay", touchDelay)("finishWait", finishWait)("levelTimeout", levelTimeout)("lookAhead", lookAhead)(
        "headingStep", headingStep)("maxHeading", maxHeading);
}

void RaceAutopilot::Awake() {
    const auto& opt = engine::LaunchOptions::Get();
    steer = steer || opt.autopilot;
    if (opt.levels > 0) levelsToPlay = opt.levels;
    if (!opt.raceReport.empty()) reportPath = opt.raceReport;
    active_ = steer || levelsToPlay > 0 || !reportPath.empty();
    if (!reportPath.empty()) {
        report_.open(reportPath, std::ios::out | std::ios::trunc);
        if (!report_) engine::Log::Error("race report: cannot write '{}'", reportPath);
    }
}

void RaceAutopilot::OnDestroy() {
    if (report_.is_open()) report_.close();
}

void RaceAutopilot::BeginLevel(PlayerRespawn& session) {
    session_ = &session;
    float now = engine::Time::time();
    current_ = {};
    if (LevelManager* lm = LevelManager::Instance.Get()) {
        current_.level = lm->CurrentLevel() + 1;
        current_.entry = lm->loadedLevelEntry;
        current_.levelsInList = static_cast<int>(lm->levels.size());
    }
    sessionSeenAt_ = now;
    runnerSeenAt_ = now;
    firstTouchAt_ = -1.f;
    finishedAt_ = -1.f;
    smoothedHeading_ = 0.f;
    fingerDown_ = false;
    levelDone_ = false;
    touchedRunner_.Reset();
    seenRunner_.Reset();
}

void RaceAutopilot::Update() {
    if (!active_) return;
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    if (!session) return;
    if (session_.Get() != session) BeginLevel(*session);
    if (levelDone_) return;
    float now = engine::Time::time();
    PlayerRunner* runner = session->currentPlayer.Get();
    PlayerPanelControl* panel = session->playerPanelControl.Get();
    if (!runner || !panel) return;
    if (seenRunner_.Get() != runner) {
        seenRunner_ = runner;
        runnerSeenAt_ = now;
    }
    if (firstTouchAt_ < 0.f && panel->_levelStarted) firstTouchAt_ = now;

    if (runner->isFinished) {
        if (finishedAt_ < 0.f) {
            finishedAt_ = now;
            current_.timeSeconds = now - firstTouchAt_;
        }
        if (now - finishedAt_ >= finishWait) EndLevel(true);
        return;
    }
    if (firstTouchAt_ >= 0.f && now - firstTouchAt_ > levelTimeout) {
        current_.timeSeconds = now - firstTouchAt_;
        EndLevel(false);
        return;
    }
    if (steer) Drive(*panel, *runner);
}

void RaceAutopilot::Drive(PlayerPanelControl& panel, PlayerRunner& runner) {
    float now = engine::Time::time();
    float width = PlayerPanelControl::ScreenWidth();
    float y = 0.5f * static_cast<float>(engine::LaunchOptions::Get().height);
#if RUNNER_HAS_ENGINE_RENDER
    if (engine::Screen::height() > 0) y = 0.5f * static_cast<float>(engine::Screen::height());
#endif
    engine::Vec2 centre(0.5f * width, y);

    if (touchedRunner_.Get() != &runner) {
        // A new runner (the level's first, or one after a respawn) starts on a fresh touch.
        if (fingerDown_) {
            panel.OnPointerUp(centre);
            fingerDown_ = false;
        }
        if (runner.isDead || now - runnerSeenAt_ < touchDelay) return;
        panel.OnPointerDown(centre);
        panel.OnBeginDrag(centre);
        fingerDown_ = true;
        touchedRunner_ = &runner;
        smoothedHeading_ = runner.globalAngle;
        return;
    }
    if (!fingerDown_ || runner.isDead || !runner.isRun) return;

    float target = ChooseHeading(runner);
    smoothedHeading_ = math::MoveTowards(smoothedHeading_, target, 240.f * engine::Time::deltaTime());
    // Invert the panel's mapping (power 1): angle = startAngle + (beginHoriz + Δ × sens) × 90.
    float sens = Utilities::convert(runner.velocityForward, 0.f, runner.limitVelocityForward, panel.sensivityLimitBegin,
                                    panel.sensivityLimitEnd);
    if (std::fabs(sens) < 1e-4f) return;
    float h = (smoothedHeading_ - panel.startAngle) / 90.f;
    // Stay inside the bounds so the panel never re-anchors under the autopilot's finger.
    h = math::Clamp(h, panel.LimitLeft + 1e-3f, panel.LimitRiht - 1e-3f);
    float x = panel._startPosition.x + (h - panel._beginHorizontal) / sens * width;
    x = math::Clamp(x, 1.f, width - 1.f);
    panel.OnDrag({x, y});
}

float RaceAutopilot::FreeDistance(const PlayerRunner& runner, float heading) const {
    Vec3 dir(std::sin(heading * math::kDeg2Rad), 0.f, std::cos(heading * math::kDeg2Rad));
    Vec3 pos = runner.transform().position();
    engine::LayerMask ground(static_cast<uint32_t>(runner._groundMask));
    float free = lookAhead;

    // Obstacles: a runner-sized box swept along the heading; ground (ramps) does not block.
    uint32_t runners = 0;
    for (const char* name : {"Player", "InvinciblePlayer", "Ghost"})
        if (int l = engine::LayerMask::NameToLayer(name); l >= 0) runners |= 1u << l;
    engine::LayerMask solid(~runners);
    engine::RaycastHit hit;
    Vec3 half(0.9f, 0.9f, 0.3f);
    Vec3 from = pos + Vec3(0.f, 0.5f, 0.f);
    if (engine::Physics::BoxCast(from, half, dir, hit, math::LookRotation(dir), lookAhead, solid,
                                 engine::QueryTriggerInteraction::Ignore)) {
        engine::GameObject* go = hit.gameObject();
        if (go && !go->CompareTag("Ground")) free = std::min(free, hit.distance);
    }
    // Edges: the first sample ahead where the runner's width has no ground under it (the body
    // follows a new heading with a lag, so a line as wide as the runner with a margin is checked).
    Vec3 side(dir.z, 0.f, -dir.x);
    const float step = 2.5f;
    for (float d = step; d <= free; d += step) {
        bool supported = true;
        for (float s : {-1.3f, 0.f, 1.3f}) {
            Vec3 p = pos + dir * d + side * s + Vec3(0.f, 4.f, 0.f);
            if (!engine::Physics::Raycast(p, -math::kUp, 40.f, ground)) {
                supported = false;
                break;
            }
        }
        if (!supported) {
            free = d - step;
            break;
        }
    }
    return free;
}

float RaceAutopilot::ChooseHeading(const PlayerRunner& runner) const {
    if (runner.inAir) return smoothedHeading_;
    float best = 0.f, bestScore = -1e9f;
    int steps = static_cast<int>(std::round(maxHeading / headingStep));
    for (int i = -steps; i <= steps; ++i) {
        float h = i * headingStep;
        float free = FreeDistance(runner, h);
        // Prefer room ahead, then straight, then staying near the present heading.
        float score = free - 0.04f * std::fabs(h) - 0.02f * std::fabs(h - smoothedHeading_);
        if (score > bestScore) {
            bestScore = score;
            best = h;
        }
    }
    return best;
}

void RaceAutopilot::EndLevel(bool finished) {
    levelDone_ = true;
    current_.finished = finished;
    if (PlayerRespawn* session = session_.Get()) current_.deaths = session->playerDeaths;
    std::printf("%s\n", current_.Line().c_str());
    std::fflush(stdout);
    if (report_.is_open()) {
        report_ << current_.Json() << '\n';
        report_.flush();
    }
    ++levelsPlayed_;
    LevelManager* lm = LevelManager::Instance.Get();
    if (!finished) {
        engine::Log::Error("level {} (entry {}) was not finished within {} s", current_.level, current_.entry,
                           levelTimeout);
        engine::Engine::Current().RequestQuit(1);
        return;
    }
    if (lm) lm->LevelComplete();
    if (levelsToPlay > 0 && levelsPlayed_ >= levelsToPlay) {
        engine::Engine::Current().RequestQuit(0);
        return;
    }
    if (lm) lm->LoadNextLevel();
}

}  // namespace game
