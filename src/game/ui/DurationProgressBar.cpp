/*
 * Runs a bar's life on three tweens: the fill, the sideways slide and the fade out.
 * ConfigureProgressBar starts the countdown and UpdateDuration replaces it; at its end Remove
 * slides and fades the bar away, clears the screen's entry and finishes in Leave, which hands the
 * bar back. A hide condition takes the decision to leave away from the countdown. Bars are used
 * again, so ResetForReuse has to run before the next ConfigureProgressBar, and tween callbacks
 * test their reference before touching the bar.
 */
#include "game/ui/DurationProgressBar.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/ui/Utilities.h"

namespace game {

void DurationProgressBar::Bind(engine::SettingsBinder& b) { b("group", group)("icon", icon)("fill", fill); }

void DurationProgressBar::Awake() {
    // Read before a fade changes it, so that a reused bar can begin its fade-in from the same
    // alpha as a new one.
    if (engine::CanvasGroup* g = group.Get()) bornAlpha_ = g->alpha;
}

void DurationProgressBar::ResetForReuse() {
    _fillTween.Kill(false);
    slide_.Kill(false);
    fade_.Kill(false);
    StopAllRoutines();
    // Left set from the previous exit, this flag would make the next Remove return at once, and
    // the bar would stay in the column.
    discarded_ = false;
    _hasHideCondition = false;
    SetFillAmount(1.f);
    if (engine::CanvasGroup* g = group.Get()) g->alpha = bornAlpha_;
}

float DurationProgressBar::fillAmount() const { return fillValue_; }

void DurationProgressBar::SetFillAmount(float v) {
    // Kept apart from the image so that a renewal can start from the current fill, even on a bar
    // without an image.
    fillValue_ = v;
    if (engine::UiImage* f = fill.Get()) f->SetFillAmount(v);
}

namespace {
// A value tween on the bar's fill amount; it touches the bar only while the bar exists.
engine::Tween FillTo(DurationProgressBar& bar, float from, float to, float seconds) {
    engine::Ref<DurationProgressBar> ref(&bar);
    // The start is the caller's value and not the bar's current fill, so a stage queued behind
    // another begins where it was told to.
    return engine::Tweens::To([from] { return from; },
                              [ref](float v) {
                                  if (ref) ref->SetFillAmount(v);
                              },
                              to, seconds);
}
}  // namespace

void DurationProgressBar::ConfigureProgressBar(DurationIndicatorsScreen* screen, BarType type,
                                               const engine::TemplateRef& iconTemplate, float duration) {
    _spawnX = transform().position().x;
    _domain = screen;
    _sourceType = type;
    // A kept bar shows the same effect's icon again as it is; another effect's icon replaces it.
    if (icon && iconTemplate.get() != iconFrom_) ShowIcon(iconTemplate.get());
    _duration = duration;
    addTime = engine::Time::timeSinceLevelLoad();
    SetFillAmount(1.f);
    engine::Ref<DurationProgressBar> self(this);
    _fillTween = engine::Tweens::NewSequence();
    _fillTween.Append(FillTo(*this, 1.f, 0.f, _duration))
        .SetUpdate(engine::UpdateType::Fixed)
        .SetLink(gameObject())
        .OnComplete([self] {
            if (self) self->OnFillComplete();
        });
}

engine::GameObject* DurationProgressBar::BuildIcon(const engine::Template& iconTemplate) {
    // Built in the slot, so it takes the slot's layout as the shown one would.
    engine::Transform* slot = icon.Get();
    engine::GameObject* go = engine::Content::Get().Instantiate(iconTemplate, slot);
    if (!go) return nullptr;
    // The template's address serves as the key that later lookups compare.
    icons_.push_back({&iconTemplate, go});
    return go;
}

void DurationProgressBar::PrepareIcon(const engine::TemplateRef& iconTemplate) {
    const engine::Template* t = iconTemplate.get();
    if (!t || !icon) return;
    // An entry whose object is gone does not count as built, so the icon is made again.
    for (const KeptIcon& k : icons_)
        if (k.from == t && k.icon) return;
    if (engine::GameObject* go = BuildIcon(*t)) {
        go->SetActive(false);
        go->transform().SetParent(&transform(), false);
    }
}

void DurationProgressBar::ShowIcon(const engine::Template* iconTemplate) {
    engine::Transform* slot = icon.Get();
    if (!slot) return;
    // What the slot holds goes: a kept icon back beside the slot, switched off; anything else
    // (the template's own placeholder) is destroyed.
    for (size_t i = slot->childCount(); i-- > 0;) {
        // The walk goes from the last child down because moving a child out shortens the list; the
        // lower indexes still to come stay valid.
        engine::GameObject* child = slot->GetChild(i)->gameObject();
        const bool kept =
            std::any_of(icons_.begin(), icons_.end(), [&](const KeptIcon& k) { return k.icon.Get() == child; });
        if (!kept) {
            engine::Destroy(child);
            continue;
        }
        child->SetActive(false);
        child->transform().SetParent(&transform(), false);
    }
    iconFrom_ = iconTemplate;
    if (!iconTemplate) return;
    for (const KeptIcon& k : icons_)
        if (engine::GameObject* go = k.icon.Get(); go && k.from == iconTemplate) {
            go->transform().SetParent(slot, false);
            go->SetActive(true);
            return;
        }
    // An icon that was not prepared is built straight into the slot and joins the kept ones, so
    // its next showing builds nothing.
    BuildIcon(*iconTemplate);
}

void DurationProgressBar::Show() {
    // This tween is not stored in fade_: Remove takes an active fade_ to mean the bar is already
    // leaving, so a stored fade-in would block it.
    if (engine::CanvasGroup* g = group.Get()) Utilities::Fade(*g, 1.f, 1.f);
}

void DurationProgressBar::UpdateDuration(float duration) {
    // The old countdown has to go first, or it would write the fill alongside the new one and
    // could end the bar during the renewed effect.
    _fillTween.Kill(false);
    // The refill is paid for out of the duration: 5 s becomes 0.25 s of filling and 4.75 s of
    // emptying. A duration below 0.25 s leaves nothing to empty over, so the bar ends right after
    // the refill.
    _duration = std::max(duration - kRefillSeconds, 0.f);
    engine::Ref<DurationProgressBar> self(this);
    _fillTween = engine::Tweens::NewSequence();
    _fillTween.Append(FillTo(*this, fillValue_, 1.f, kRefillSeconds))
        .Append(FillTo(*this, 1.f, 0.f, _duration))
        .SetUpdate(engine::UpdateType::Fixed)
        .SetLink(gameObject())
        .OnComplete([self] {
            if (self) self->OnFillComplete();
        });
}

void DurationProgressBar::OnFillComplete() {
    if (!_hasHideCondition) Remove();
}

void DurationProgressBar::SetHideCondition(std::function<bool()> condition) {
    // Stays set until ResetForReuse, so renewing the bar does not let the fill decide its exit
    // again.
    _hasHideCondition = true;
    if (gameObject()->activeInHierarchy()) StartRoutine(WaitForHideCondition(std::move(condition)));
}

// An empty function is not called and counts as not yet fulfilled, so the bar goes on waiting.
engine::Routine DurationProgressBar::WaitForHideCondition(std::function<bool()> condition) {
    while (!(condition && condition())) co_await engine::NextFrame();
    Remove();
}

engine::Tween DurationProgressBar::MoveX(float x, float seconds) {
    engine::Ref<engine::Transform> t(&transform());
    return engine::Tweens::To([t] { return t ? t->position().x : 0.f; },
                              [t](float v) {
                                  if (!t) return;
                                  // y and z are read afresh at each step, so the screen's Update
                                  // can move the bar between rows while it slides.
                                  engine::Vec3 p = t->position();
                                  t->SetPosition({v, p.y, p.z});
                              },
                              x, seconds)
        .SetLink(gameObject());
}

void DurationProgressBar::SlideIn(float x) { slide_ = MoveX(x, kSlideInSeconds); }

void DurationProgressBar::Remove() {
    // A second end (a renewal that ran out while the bar was already leaving) changes nothing:
    // the fade under way destroys the bar.
    if (discarded_ || fade_.IsActive()) return;
    // A short effect can end while the bar is still sliding in, and two slides would fight over x.
    slide_.Kill(false);
    slide_ = MoveX(_spawnX, kRemoveSeconds);
    engine::Ref<DurationProgressBar> self(this);
    auto finish = [self] {
        if (!self || self->discarded_) return;
        self->discarded_ = true;
        // The entry is cleared before the bar returns to the pool, so a bar on offer to other
        // effects is no longer listed as live.
        if (DurationIndicatorsScreen* screen = self->_domain.Get()) screen->Remove(self->_sourceType);
        self->Leave();
    };
    if (engine::CanvasGroup* g = group.Get()) {
        fade_ = Utilities::Fade(*g, 0.f, kRemoveSeconds).OnComplete(finish);
    } else {
        // With no group there is nothing to fade, so a delay of the same 0.5 s lets the slide
        // finish before the bar leaves.
        fade_ = engine::Tweens::DelayedCall(kRemoveSeconds, finish).SetLink(gameObject());
    }
}

void DurationProgressBar::Discard() {
    // Unlike Remove, this leaves the screen's map entry alone; Clear resets it after the call.
    discarded_ = true;
    _fillTween.Kill(false);
    slide_.Kill(false);
    fade_.Kill(false);
    StopAllRoutines();
    Leave();
}

void DurationProgressBar::Leave() {
    gameObject()->SetActive(false);
    // A screen that is itself being destroyed will not reuse the bar, so the bar is destroyed as
    // well.
    if (DurationIndicatorsScreen* screen = _domain.Get(); screen && !screen->IsDestroying())
        screen->Recycle(*this);
    else
        engine::Destroy(gameObject());
}

}  // namespace game
