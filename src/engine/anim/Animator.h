// Runs an AnimatorController on an object: parameters set by name or by id (StringToHash),
// transitions, Play at a normalized time, state info with tags, animation events sent as
// messages to the object's components (e.g. "OnFinish"), and the pose of a CharacterRig.
// The animator steps after every component's Update, so values set in Update act this frame.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorStateInfo.h"
#include "engine/anim/Pose.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace engine {

class CharacterRig;

// Settings value: a controller file (string, relative to the content folder) or an inline object.
struct AnimatorControllerAsset {
    std::shared_ptr<const AnimatorController> controller;
    std::string source;  // file name or "<inline>"
};
template <>
struct BindTraits<AnimatorControllerAsset> {
    static bool Read(const Json& j, AnimatorControllerAsset& out, BindContext& c);
};

// CullCompletely stops the state machine while none of the object's renderers (its own and its
// children's) was drawn in the last rendered frame; a headless run draws nothing, so such props
// stand still there.
enum class AnimatorCullingMode : uint8_t { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    // Runs late in the Update phase so parameters written by game code in Update count this frame.
    static constexpr int kExecutionOrder = 10000;
    int ExecutionOrder() const override { return kExecutionOrder; }

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    // Playback speed multiplier of every layer.
    float speed = 1.f;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    // Whether a renderer of this object or its children was drawn in the last rendered frame.
    bool IsSeen() const;
    // Rig driven by the pose; found on this object or below at Start when not set.
    Ref<CharacterRig> rig;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    void SetFloat(int id, float v);
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetBool(int id, bool v);
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetInteger(int id, int v);
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    int GetInteger(int id) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool HasParameter(int id) const;

    // Jumps to a state at once (cancelling a fade). A NaN normalizedTime keeps the time when the
    // state is already playing and starts at 0 otherwise. Unknown states are logged once and ignored.
    static constexpr float kKeepTime = __builtin_nanf("");
    void Play(int stateHash, int layer = 0, float normalizedTime = kKeepTime);
    void Play(std::string_view state, int layer = 0, float normalizedTime = kKeepTime) {
        Play(StringToHash(state), layer, normalizedTime);
    }
    // Fades into a state over `duration` seconds.
    void CrossFade(std::string_view state, float duration, int layer = 0, float normalizedTime = 0.f);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }

    // Back to the controller's defaults: every parameter at its default value and every layer
    // at its default state from time 0, as a new animator starts (reused storage).
    void ResetState();
    // Advances the state machine by dt seconds (the frame's Update does this with deltaTime).
    void Step(float dt);
    // The pose of the last step (identity before the first).
    const Pose& pose() const { return pose_; }

    void Bind(SettingsBinder& b) override;
    void Start() override;
    void Update() override;

private:
    struct ParamValue {
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    struct LayerRuntime {
        int state = 0;
        float time = 0.f;  // normalized, accumulating across loops
        int next = -1;
        float nextTime = 0.f;
        float fade = 0.f;  // 0..1 progress of the cross-fade
        float fadeDuration = 0.f;
        float eventCursor = -1e-5f;  // events up to this time have fired
        float nextEventCursor = 0.f;
    };
    int ParamIndex(int id, AnimatorParameterType type, const char* what) const;
    float StateSpeed(const AnimatorState& s) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    void StartTransition(LayerRuntime& lr, const AnimatorTransition& t);
    void CollectEvents(const AnimatorState& s, float& cursor, float to);
    void SamplePose();

    AnimatorControllerAsset asset_;
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::vector<LayerRuntime> layers_;
    Pose pose_;
    std::vector<int> warnedIds_;
    std::vector<const AnimationEvent*> pendingEvents_;
    friend class AnimatorParams;
};

}  // namespace engine
