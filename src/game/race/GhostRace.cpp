#include "game/race/GhostRace.h"

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"

namespace game {

engine::Ref<GhostRace> GhostRace::Instance;

void GhostRace::Bind(engine::SettingsBinder& b) { b("ghostTemplate", ghostTemplate)("ghostColor", ghostColor); }

void GhostRace::Awake() { Instance = this; }

void GhostRace::OnDestroy() {
    if (Instance.Get() == this) Instance = nullptr;
}

void GhostRace::Start() { BeginAttempt(LevelManager::Instance ? LevelManager::Instance->loadedLevelEntry : -1); }

void GhostRace::BeginAttempt(int entry) {
    entry_ = entry;
    if (entry_ < 0) return;
    stored_ = GhostRun::Load(entry_);
    if (!stored_) return;
    bestTime_ = stored_->timeSeconds;
    if (!ghostTemplate) return;
    const GhostFrame first = stored_->Sample(0.0);
    engine::GameObject* g = engine::Instantiate(ghostTemplate, first.position, first.rotation);
    if (!g) return;
    // On the "Ghost" layer with no colliders or bodies: nothing can touch it, it touches nothing.
    const int layer = engine::LayerMask::NameToLayer("Ghost");
    std::vector<engine::Transform*> all{&g->transform()};
    for (size_t i = 0; i < all.size(); ++i) {
        if (layer >= 0) all[i]->gameObject()->SetLayer(layer);
        for (engine::Transform* c : all[i]->children()) all.push_back(c);
    }
    ghost_ = g;
    if (auto* a = g->GetComponent<engine::Animator>()) {
        a->speed = 0.f;  // the recorded time drives it
        ghostAnimator_ = a;
    }
    // One pale, see-through colour over every part (each renderer on its own material copy), so
    // the ghost reads as a ghost and never as another runner.
    std::vector<engine::MeshRenderer*> parts;
    g->GetComponentsInChildren<engine::MeshRenderer>(parts, true);
    for (engine::MeshRenderer* r : parts)
        if (engine::Material* m = r->material()) m->SetColor(ghostColor);
}

double GhostRace::attemptSeconds() const { return touched_ ? engine::Time::time() - touchTime_ : -1.0; }

GhostFrame GhostRace::Capture(const PlayerRunner& p) {
    GhostFrame f;
    const engine::Transform* model = p._model.Get();
    const engine::Transform& t = model ? *model : p.transform();
    f.position = t.position();
    f.rotation = t.rotation();
    if (model)
        if (auto* a = model->gameObject()->GetComponent<engine::Animator>(); a && a->controller()) {
            const engine::AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
            f.stateHash = s.shortNameHash;
            f.normalizedTime = s.normalizedTime;
        }
    f.hidden = p.isDead;
    return f;
}

void GhostRace::FixedUpdate() {
    if (finished_) return;  // the finish line ends the recording
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* p = session ? session->currentPlayer.Get() : nullptr;
    PlayerPanelControl* panel = session ? session->playerPanelControl.Get() : nullptr;
    if (!p || !panel) return;
    if (!recorder_.recording()) {
        if (!panel->_levelStarted) return;
        recorder_.Begin(engine::Time::fixedDeltaTime());
    }
    recorder_.Add(Capture(*p));
}

void GhostRace::Finish(float seconds) {
    finished_ = true;
    recorder_.Stop();
    if (entry_ < 0 || seconds <= 0.f || recorder_.steps() == 0) return;
    // Only a better time replaces the stored run (a run cut short at the step limit never does).
    if (bestTime_ >= 0.f && seconds >= bestTime_) return;
    if (recorder_.steps() >= GhostRecorder::kMaxSteps) return;
    if (GhostRun::Save(recorder_, entry_, seconds)) {
        saved_ = true;
        bestTime_ = seconds;
    }
}

void GhostRace::Update() {
    // The race time is taken on the frame clock from the first touch to the finish, as the race
    // report takes it, so the two agree.
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* p = session ? session->currentPlayer.Get() : nullptr;
    PlayerPanelControl* panel = session ? session->playerPanelControl.Get() : nullptr;
    if (!touched_ && panel && panel->_levelStarted) {
        touched_ = true;
        touchTime_ = engine::Time::time();
    }
    if (touched_ && !finished_ && p && p->isFinished) Finish(static_cast<float>(engine::Time::time() - touchTime_));

    engine::GameObject* g = ghost_.Get();
    if (!g || !stored_) return;
    const double elapsed = touched_ ? engine::Time::time() - touchTime_ : 0.0;
    const GhostFrame f = stored_->Sample(elapsed);
    if (g->activeSelf() == f.hidden) g->SetActive(!f.hidden);
    if (f.hidden) return;
    g->transform().SetPositionAndRotation(f.position, f.rotation);
    if (engine::Animator* a = ghostAnimator_.Get(); a && f.stateHash != 0) a->Play(f.stateHash, 0, f.normalizedTime);
}

}  // namespace game
