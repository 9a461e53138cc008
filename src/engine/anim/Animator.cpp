/*
 * Advances a layered state machine over time and turns it into one blended pose per step, which is
 * handed to the rig. Update calls Step, which moves each layer's normalized time, gathers the
 * events passed, and then either continues a fade or looks for a transition to start. SamplePose
 * next blends the layers, and only after that are the gathered events sent, since their handlers
 * may change the animator. The shared controller is read-only; the values that change live in
 * params_ and layers_, which run parallel to its parameters and layers by index. SetController
 * must therefore run before parameters or states can be used.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/CharacterRig.h"
#include "engine/anim/ProceduralClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"

namespace engine {

// A string goes through the file cache, so the same file yields the same controller pointer, while
// an inline object builds a new one at each read. On failure the controller is null and the reason
// is reported to the bind context.
bool BindTraits<AnimatorControllerAsset>::Read(const Json& j, AnimatorControllerAsset& out, BindContext& c) {
    std::string error;
    if (j.is_string()) {
        out.source = j.get<std::string>();
        out.controller = AnimatorController::Load(out.source, error);
    } else if (j.is_object()) {
        out.source = "<inline>";
        out.controller = AnimatorController::FromJson(j, error);
    } else {
        c.Error("expected a controller file name or an inline controller object");
        return false;
    }
    if (!out.controller) {
        c.Error("animator controller: " + error);
        return false;
    }
    return true;
}

// Parameters as the clips read them.
class AnimatorParams : public ClipParameters {
public:
    // Keeps only a reference to the animator, so it must not outlive it; SamplePose makes one on
    // the stack for each pose.
    explicit AnimatorParams(const Animator& a) : a_(a) {}
    // Clips may ask for a parameter of any type: a set bool or trigger reads as 1, an int is
    // converted. An unknown name gives 0 without a warning, unlike the animator's own getters.
    float Float(std::string_view name) const override {
        int i = a_.controller_->FindParameter(AnimatorHash(name));
        if (i < 0) return 0.f;
        auto t = a_.controller_->parameters[i].type;
        return t == AnimatorParameterType::Float ? a_.params_[i].f
               : t == AnimatorParameterType::Int ? static_cast<float>(a_.params_[i].i)
                                                 : (a_.params_[i].b ? 1.f : 0.f);
    }
    int Int(std::string_view name) const override {
        int i = a_.controller_->FindParameter(AnimatorHash(name));
        if (i < 0) return 0;
        auto t = a_.controller_->parameters[i].type;
        // An int is returned directly because a float cannot hold every large integer exactly.
        // Other types go through Float and are cut toward zero: 2.9 gives 2, true gives 1.
        return t == AnimatorParameterType::Int ? a_.params_[i].i : static_cast<int>(Float(name));
    }

private:
    const Animator& a_;
};

// Rebuilds both runtime lists in the controller's order, so params_[i] belongs to parameters[i]
// and layers_[i] to layers[i]; the rest of the class indexes on that basis. Setting the same
// controller again also restarts everything. Null leaves no layers, and Step then does nothing.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    params_.clear();
    layers_.clear();
    if (!controller_) return;
    for (auto& p : controller_->parameters) params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (auto& l : controller_->layers) {
        LayerRuntime lr;
        lr.state = l.defaultState;
        layers_.push_back(lr);
    }
}

// Overwrites the entries in place. A fresh LayerRuntime has no next state, so a running fade is
// dropped too. The pose stays as it was until the next Step.
void Animator::ResetState() {
    if (!controller_) return;
    for (size_t i = 0; i < params_.size() && i < controller_->parameters.size(); ++i) {
        const auto& p = controller_->parameters[i];
        params_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
    }
    for (size_t i = 0; i < layers_.size() && i < controller_->layers.size(); ++i) {
        LayerRuntime lr;
        lr.state = controller_->layers[i].defaultState;
        layers_[i] = lr;
    }
}

// Returns an index only if the type matches exactly; otherwise -1, which setters ignore and
// getters turn into 0 or false. Each id is logged once, so a call made every frame does not flood
// the log.
int Animator::ParamIndex(int id, AnimatorParameterType type, const char* what) const {
    int i = controller_ ? controller_->FindParameter(id) : -1;
    if (i >= 0 && controller_->parameters[i].type == type) return i;
    if (std::find(warnedIds_.begin(), warnedIds_.end(), id) == warnedIds_.end()) {
        const_cast<std::vector<int>&>(warnedIds_).push_back(id);
        Log::Warning("Animator on '{}': no {} parameter with id {}{}", gameObject() ? gameObject()->name : "?", what,
                     id,
                     i >= 0 ? (" (it is '" + controller_->parameters[i].name + "' of another type)") : std::string());
    }
    return -1;
}

// No conversion between types: SetFloat on an int parameter is dropped with a warning.
void Animator::SetFloat(int id, float v) {
    if (int i = ParamIndex(id, AnimatorParameterType::Float, "float"); i >= 0) params_[i].f = v;
}
float Animator::GetFloat(int id) const {
    int i = ParamIndex(id, AnimatorParameterType::Float, "float");
    return i >= 0 ? params_[i].f : 0.f;
}
void Animator::SetBool(int id, bool v) {
    if (int i = ParamIndex(id, AnimatorParameterType::Bool, "bool"); i >= 0) params_[i].b = v;
}
bool Animator::GetBool(int id) const {
    int i = ParamIndex(id, AnimatorParameterType::Bool, "bool");
    return i >= 0 && params_[i].b;
}
void Animator::SetInteger(int id, int v) {
    if (int i = ParamIndex(id, AnimatorParameterType::Int, "int"); i >= 0) params_[i].i = v;
}
int Animator::GetInteger(int id) const {
    int i = ParamIndex(id, AnimatorParameterType::Int, "int");
    return i >= 0 ? params_[i].i : 0;
}
// A trigger is stored in the bool slot and stays set until a transition that tests it fires or
// ResetTrigger clears it. One set during a fade waits, as Step tests no transitions until the fade
// has ended.
void Animator::SetTrigger(int id) {
    if (int i = ParamIndex(id, AnimatorParameterType::Trigger, "trigger"); i >= 0) params_[i].b = true;
}
void Animator::ResetTrigger(int id) {
    if (int i = ParamIndex(id, AnimatorParameterType::Trigger, "trigger"); i >= 0) params_[i].b = false;
}
// Accepts a parameter of any type and logs nothing, so it can be used to probe before calling a
// setter.
bool Animator::HasParameter(int id) const { return controller_ && controller_->FindParameter(id) >= 0; }

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    if (!controller_ || layer < 0 || layer >= layerCount()) {
        Log::Warning("Animator::Play: no layer {}", layer);
        return;
    }
    int s = controller_->layers[layer].FindState(stateHash);
    if (s < 0) {
        if (std::find(warnedIds_.begin(), warnedIds_.end(), stateHash) == warnedIds_.end()) {
            warnedIds_.push_back(stateHash);
            Log::Warning("Animator on '{}': no state with id {} on layer {}", gameObject() ? gameObject()->name : "?",
                         stateHash, layer);
        }
        return;
    }
    LayerRuntime& lr = layers_[layer];
    bool keep = std::isnan(normalizedTime);
    // With the time kept, the same state plays on and another starts at 0. An explicit time is
    // applied even to the state already playing, so passing 0 restarts it.
    if (!keep || lr.state != s) lr.time = keep ? 0.f : normalizedTime;
    lr.state = s;
    lr.next = -1;
    lr.fade = 0.f;
    // Just before the start time, because events fire only when strictly after the cursor. Playing
    // from 0 thus still fires an event at time 0 in the next Step.
    lr.eventCursor = lr.time - 1e-5f;
}

// Ignores conditions and, unlike transitions in Step, may interrupt a fade: the new target
// replaces the old one and the fade restarts at 0 from the state that is still current. A duration
// of 0 or less switches at once.
void Animator::CrossFade(std::string_view state, float duration, int layer, float normalizedTime) {
    if (!controller_ || layer < 0 || layer >= layerCount()) return;
    int s = controller_->layers[layer].FindState(StringToHash(state));
    if (s < 0) {
        Log::Warning("Animator::CrossFade: no state '{}'", state);
        return;
    }
    AnimatorTransition t;
    t.to = s;
    t.duration = duration;
    t.offset = normalizedTime;
    StartTransition(layers_[layer], t);
}

// During a fade this still describes the state being left. The time is not wrapped, so 2.25 means
// a quarter into the third loop, and speed excludes the speed parameter. An invalid layer gives a
// default info.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount()) return info;
    const LayerRuntime& lr = layers_[layer];
    const AnimatorState& s = controller_->layers[layer].states[lr.state];
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = std::max(0.f, lr.time);
    info.length = s.length;
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!IsInTransition(layer)) return info;
    const LayerRuntime& lr = layers_[layer];
    const AnimatorState& s = controller_->layers[layer].states[lr.next];
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = std::max(0.f, lr.nextTime);
    info.length = s.length;
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

bool Animator::IsInTransition(int layer) const {
    return controller_ && layer >= 0 && layer < layerCount() && layers_[layer].next >= 0;
}

// The parameter multiplies the state's own speed: 1.5 with a parameter of 2 gives 3. Loading has
// checked that the index names a float, so reading f is right.
float Animator::StateSpeed(const AnimatorState& s) const {
    float v = s.speed;
    if (s.speedParameter >= 0) v *= params_[s.speedParameter].f;
    return v;
}

// All conditions must hold, and an empty list holds at once. That suits transitions that wait only
// for an exit time; the loader refuses an empty list without one.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& p = params_[c.parameter];
        auto type = controller_->parameters[c.parameter].type;
        float v = type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = p.b;
                break;
            case ConditionMode::IfNot:
                ok = !p.b;
                break;
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            case ConditionMode::Equals:
                // The threshold is a float in the file and is rounded to the nearest integer
                // before comparing, so 2.0 matches exactly 2.
                ok = p.i == static_cast<int>(std::lround(c.threshold));
                break;
            case ConditionMode::NotEqual:
                ok = p.i != static_cast<int>(std::lround(c.threshold));
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears the triggers of the transition that fired and no others. Bools keep their value, and
// triggers tested by transitions not taken stay set.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger) params_[c.parameter].b = false;
}

void Animator::StartTransition(LayerRuntime& lr, const AnimatorTransition& t) {
    // An instant switch has to be handled apart: Step divides by fadeDuration, which must stay
    // above 0. Below this branch the current state is kept until the fade completes.
    if (t.duration <= 0.f) {
        lr.state = t.to;
        lr.time = t.offset;
        lr.eventCursor = lr.time - 1e-5f;
        lr.next = -1;
        return;
    }
    lr.next = t.to;
    lr.nextTime = t.offset;
    lr.nextEventCursor = t.offset - 1e-5f;
    lr.fade = 0.f;
    lr.fadeDuration = t.duration;
}

// Gathers events in the half-open range (cursor, to] and moves the cursor to the end, so
// successive steps neither miss nor repeat one. If time did not advance, the cursor stays where it
// is.
void Animator::CollectEvents(const AnimatorState& s, float& cursor, float to) {
    if (s.events.empty() || to <= cursor) {
        cursor = std::max(cursor, to);
        return;
    }
    for (const AnimationEvent& e : s.events) {
        if (s.loop) {
            // Every loop k where cursor < e + k <= to.
            float k0 = std::floor(cursor - e.time) + 1.f;
            // For e = 0.25, cursor = 1.1 and to = 2.3, k starts at floor(0.85) + 1 = 1, and the
            // event fires at 1.25 and 2.25. The lower bound of 0 matters for e = 1 at the start:
            // k0 would be -1 and the event would fire at time 0.
            for (float k = std::max(0.f, k0); e.time + k <= to; k += 1.f) pendingEvents_.push_back(&e);
        } else if (cursor < e.time && e.time <= to) {
            pendingEvents_.push_back(&e);
        }
    }
    cursor = to;
}

void Animator::Step(float dt) {
    if (!controller_) return;
    // Scaling dt here makes speed act on fades as well as on state time.
    dt *= speed;
    pendingEvents_.clear();
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerRuntime& lr = layers_[li];
        const AnimatorLayer& layer = controller_->layers[li];
        const AnimatorState& cs = layer.states[lr.state];
        float prev = lr.time;
        // Time counts in clip lengths: 0.02 s at speed 1 on a 0.5 s clip adds 0.04. The lower
        // limit on the length avoids a division by zero.
        lr.time += dt * StateSpeed(cs) / std::max(cs.length, 1e-4f);
        CollectEvents(cs, lr.eventCursor, lr.time);
        // Both states advance and fire events during a fade. With a duration of 0.2 s and dt of
        // 0.02 s, fade grows by 0.1 per step.
        if (lr.next >= 0) {
            const AnimatorState& ns = layer.states[lr.next];
            lr.nextTime += dt * StateSpeed(ns) / std::max(ns.length, 1e-4f);
            CollectEvents(ns, lr.nextEventCursor, lr.nextTime);
            lr.fade += dt / lr.fadeDuration;
            if (lr.fade >= 1.f) {
                // The target becomes current with its time and event cursor, so it plays on
                // without a jump and events already fired are not sent again.
                lr.state = lr.next;
                lr.time = lr.nextTime;
                lr.eventCursor = lr.nextEventCursor;
                lr.next = -1;
                lr.fade = 0.f;
            }
            continue;  // a running fade is not interrupted
        }
        const AnimatorTransition* fire = nullptr;
        // Any-state transitions go before the state's own, and within each list the first match
        // wins, so order in the file is priority.
        for (const AnimatorTransition& t : layer.anyState) {
            // Otherwise a bool that stays true would restart the state again and again.
            if (t.to == lr.state && !t.canTransitionToSelf) continue;
            if (ConditionsHold(t)) {
                fire = &t;
                break;
            }
        }
        if (!fire) {
            for (const AnimatorTransition& t : cs.transitions) {
                if (t.hasExitTime) {
                    bool reached;
                    // For exitTime 0.75, moving from 1.7 to 1.8 takes the floor from 0 to 1, so
                    // the point was crossed; from 1.8 to 1.9 it was not. Conditions must hold in
                    // the crossing step itself. In the other branch the test stays true once
                    // reached.
                    if (cs.loop && t.exitTime < 1.f)  // may leave at that point of any loop
                        reached = std::floor(prev - t.exitTime) < std::floor(lr.time - t.exitTime);
                    else
                        reached = lr.time >= t.exitTime;
                    if (!reached) continue;
                }
                if (ConditionsHold(t)) {
                    fire = &t;
                    break;
                }
            }
        }
        if (fire) {
            ConsumeTriggers(*fire);
            StartTransition(lr, *fire);
        }
    }
    // Sampled before the events go out, so handlers see this step's pose. A fade started above has
    // weight 0 and still shows the old state; an instant switch already shows the new one.
    SamplePose();
    if (!pendingEvents_.empty()) {
        // Handlers may Play or destroy: work on a copy of the list.
        std::vector<const AnimationEvent*> events;
        auto keepAlive = controller_;  // the events point into it
        events.swap(pendingEvents_);
        Ref<GameObject> self = gameObject();
        for (const AnimationEvent* e : events) {
            // A handler may have destroyed the object, which ends the remaining messages.
            if (!self) break;
            if (!self->SendMessage(e->function, e->argument)) {
                int id = AnimatorHash(e->function);
                if (std::find(warnedIds_.begin(), warnedIds_.end(), id) == warnedIds_.end()) {
                    warnedIds_.push_back(id);
                    Log::Warning("animation event '{}' on '{}' has no receiver", e->function, self->name);
                }
            }
        }
    }
}

void Animator::SamplePose() {
    AnimatorParams params(*this);
    pose_.Reset();
    // Takes the time by value, so the cycle offset changes only what is shown, not events or exit
    // times. If the clip is not found, the pose stays at its default.
    auto sample = [&](const AnimatorState& s, float t, Pose& out) {
        const ProceduralClip* clip = ClipLibrary::Get().Find(s.clip);
        // A cycle offset shifts where in its loop the state plays (props that should not move in step).
        if (s.cycleOffsetParameter >= 0) t += params_[s.cycleOffsetParameter].f;
        // A loop keeps the fraction, 2.25 giving 0.25, while a state that does not loop holds its
        // last pose after 1.
        float nt = s.loop ? t - std::floor(t) : math::Clamp01(t);
        if (clip) clip->Sample(nt, params, out);
    };
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerRuntime& lr = layers_[li];
        const AnimatorLayer& layer = controller_->layers[li];
        Pose p;
        sample(layer.states[lr.state], lr.time, p);
        if (lr.next >= 0) {
            Pose n;
            sample(layer.states[lr.next], lr.nextTime, n);
            p.BlendTowards(n, lr.fade);
        }
        // The first layer sets the pose in full and its weight is not used. Later layers pull the
        // result toward their own pose by their weight.
        if (li == 0)
            pose_ = p;
        else
            pose_.BlendTowards(p, layer.weight);
    }
    if (CharacterRig* r = rig.Get()) r->ApplyPose(pose_);
}

void Animator::Bind(SettingsBinder& b) {
    b("controller", asset_)("speed", speed)("rig", rig)("cullingMode", cullingMode);
    // Compared by pointer, so binding again with the same controller leaves the running state
    // alone. A null asset does not remove the current controller.
    if (asset_.controller && asset_.controller != controller_) SetController(asset_.controller);
}

void Animator::Start() {
    if (!rig) rig = GetComponentInChildren<CharacterRig>(true);
}

bool Animator::IsSeen() const {
    // Nothing drawn lately (a headless run): no renderer below can have been seen.
    if (!MeshRenderer::anyVisible()) return false;
    // Reused (main thread only): a culled animator asks every frame and allocates nothing.
    static std::vector<MeshRenderer*> renderers;
    // The list is shared by all animators and may still hold the renderers of the previous caller.
    renderers.clear();
    GetComponentsInChildren<MeshRenderer>(renderers);
    for (MeshRenderer* r : renderers)
        if (r->isVisible()) return true;
    return false;
}

void Animator::Update() {
    // Skipped frames are not made up for: a culled animator resumes where it stopped. Only
    // CullCompletely is tested here, and direct calls to Step bypass it.
    if (cullingMode == AnimatorCullingMode::CullCompletely && !IsSeen()) return;
    Step(Time::deltaTime());
}

}  // namespace engine
