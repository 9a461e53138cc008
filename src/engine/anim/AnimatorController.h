// The state machine description an Animator runs: parameters, layers of states with their
// procedural clips, tags and events, and the transitions between them. Loaded from JSON content
// (content/animators/*.json or embedded in an Animator's settings) and shared between animators.
//
// { "parameters": [ {"name": "speedRun", "type": "float", "default": 1}, {"name": "startRun", "type": "trigger"} ],
//   "layers": [ { "name": "Base", "default": "idle",
//     "states": [ { "name": "idle", "clip": "Idle", "speed": 1, "speedParameter": "", "cycleOffsetParameter": "",
//                   "loop": true, "tag": "Reset",
//                   "events": [ {"time": 0.9, "function": "OnFinish", "argument": ""} ],
//                   "transitions": [ { "to": "run", "conditions": [ {"parameter": "startRun", "mode": "if"} ],
//                                      "hasExitTime": false, "exitTime": 0.75, "duration": 0.15, "offset": 0 } ] } ],
//     "anyState": [ { "to": "air", "conditions": [ {"parameter": "InAir", "mode": "if"} ], "duration": 0.1,
//                     "canTransitionToSelf": false } ] } ] }
//
// Condition modes: "if", "ifNot" (bools and triggers), "greater", "less" (floats and ints), "equals",
// "notEqual" (ints). Durations are seconds; exit times and event times are normalized (0..1 of a loop).
#pragma once
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;  // index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.f;
};

struct AnimatorTransition {
    int to = -1;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;              // normalized
    float duration = 0.1f;             // seconds of cross-fade
    float offset = 0.f;                // normalized start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimationEvent {
    float time = 0.f;  // normalized time within one loop of the clip
    std::string function;
    std::string argument;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    std::string clip;    // procedural clip name (see ClipLibrary)
    float length = 1.f;  // seconds of one loop, from the clip
    float speed = 1.f;
    int speedParameter = -1;        // float parameter multiplying the speed, -1 none
    int cycleOffsetParameter = -1;  // float parameter added to the normalized time, -1 none
    bool loop = true;
    std::string tag;
    int tagHash = 0;
    std::vector<AnimationEvent> events;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    float weight = 1.f;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;

    int FindState(int nameHash) const;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(int nameHash) const;

    // Builds a controller from JSON; null with `error` set ("/json/path: message") when invalid.
    [[nodiscard]] static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j,
                                                                            std::string& error);
    // Loads (once, then shared) a controller file; the path is relative to the content folder unless absolute.
    [[nodiscard]] static std::shared_ptr<const AnimatorController> Load(const std::string& path, std::string& error);
};

// Stable 32-bit hash of a parameter, state or tag name (FNV-1a), as integer ids.
int AnimatorHash(std::string_view name);

}  // namespace engine
