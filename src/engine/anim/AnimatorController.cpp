/*
 * Builds an animator controller from JSON and refuses the whole of it at the first error, giving
 * the place as a JSON path. Load finds the file, checks its size bounds and syntax, and passes it
 * to FromJson, which reads parameters first, then each layer's states, and then the transitions
 * that refer to both. Names become hashes and then indices during loading, so the animator can
 * index without checks while it runs. The result is handed out as const and can be shared by many
 * animators.
 */
#include "engine/anim/AnimatorController.h"

#include <fstream>
#include <map>

#include "engine/anim/ProceduralClip.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

// 32-bit FNV-1a over the bytes of the name, so upper and lower case differ. Unsigned arithmetic
// lets the product wrap, and unsigned char gives bytes above 127 the same value on each platform.
int AnimatorHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Ids may be negative: an empty name gives -2128831035, not 0. Don't test an id's sign to see
    // whether it is valid.
    return static_cast<int>(h);
}

// Returns an index into states, or -1. The loader refuses a second state with the same hash, so
// the first match is the only one.
int AnimatorLayer::FindState(int nameHash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Also used while the list is still being filled, which is how FromJson spots duplicates.
int AnimatorController::FindParameter(int nameHash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

namespace {

using Json = nlohmann::json;

// Small reader that records the first error with its JSON path.
struct Reader {
    std::string& error;
    // Keeps the first message, since later ones tend to follow from it. The constant false lets
    // callers fail and return in one statement; functions returning a pointer add nullptr after a
    // comma.
    bool Fail(const std::string& path, const std::string& msg) {
        if (error.empty()) error = path + ": " + msg;
        return false;
    }
    // Refuses keys outside the list, so a misspelt setting is reported instead of silently leaving
    // a default. It also ensures that j is an object before Get looks up keys in it.
    bool Keys(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) return Fail(path, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* a : allowed) known |= it.key() == a;
            if (!known) return Fail(path + "/" + it.key(), "unknown setting");
        }
        return true;
    }
    // A missing key is a success and leaves out at the default the caller gave it. A key that is
    // present must have the right type: a float accepts 3, but an int refuses 3.0, and null is
    // refused for each type.
    template <class T>
    bool Get(const Json& j, const char* key, T& out, const std::string& path) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        std::string p = path + "/" + key;
        // Tested before the integer case because bool counts as an integral type in C++, and true
        // or false would then be refused as not an integer.
        if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean()) return Fail(p, "expected true or false");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!it->is_string()) return Fail(p, "expected a string");
        } else if constexpr (std::is_integral_v<T>) {
            if (!it->is_number_integer()) return Fail(p, "expected an integer");
        } else {
            if (!it->is_number()) return Fail(p, "expected a number");
        }
        out = it->get<T>();
        return true;
    }
};

// Names are case sensitive; an unknown one leaves m unchanged.
bool ParseMode(const std::string& s, ConditionMode& m) {
    static const std::map<std::string, ConditionMode> modes = {
        {"if", ConditionMode::If},     {"ifNot", ConditionMode::IfNot},   {"greater", ConditionMode::Greater},
        {"less", ConditionMode::Less}, {"equals", ConditionMode::Equals}, {"notEqual", ConditionMode::NotEqual}};
    auto it = modes.find(s);
    if (it == modes.end()) return false;
    m = it->second;
    return true;
}

// Expects c to hold all parameters already and every entry of statesJson to have passed the state
// checks. t may be partly filled when this returns false, so callers discard it.
bool ParseTransition(Reader& r, const Json& j, const std::string& path, const AnimatorController& c,
                     const Json& statesJson, AnimatorTransition& t, bool anyState) {
    if (!r.Keys(j, path, {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf"}))
        return false;
    std::string to;
    if (!r.Get(j, "to", to, path)) return false;
    if (to.empty()) return r.Fail(path + "/to", "a transition needs a destination state");
    t.to = -1;
    // The position in the JSON array serves as the state index, which is right because the loader
    // adds exactly one state per entry, in order.
    for (size_t i = 0; i < statesJson.size(); ++i)
        if (statesJson[i].value("name", "") == to) t.to = static_cast<int>(i);
    if (t.to < 0) return r.Fail(path + "/to", "no state named '" + to + "'");
    if (!r.Get(j, "hasExitTime", t.hasExitTime, path) || !r.Get(j, "exitTime", t.exitTime, path) ||
        !r.Get(j, "duration", t.duration, path) || !r.Get(j, "offset", t.offset, path))
        return false;
    // An ordinary transition that carries this key is refused below instead of having it ignored.
    if (anyState && !r.Get(j, "canTransitionToSelf", t.canTransitionToSelf, path)) return false;
    if (!anyState && j.contains("canTransitionToSelf"))
        return r.Fail(path + "/canTransitionToSelf", "only any-state transitions have this setting");
    // Zero is allowed and means a switch without a fade.
    if (t.duration < 0.f) return r.Fail(path + "/duration", "must not be negative");
    if (j.contains("conditions")) {
        const Json& cs = j["conditions"];
        if (!cs.is_array()) return r.Fail(path + "/conditions", "expected an array");
        for (size_t i = 0; i < cs.size(); ++i) {
            std::string cp = path + "/conditions/" + std::to_string(i);
            if (!r.Keys(cs[i], cp, {"parameter", "mode", "threshold"})) return false;
            AnimatorCondition cond;
            // With "if" as the default mode, a bool or trigger condition needs only its parameter
            // name. A number has to state its mode, or the fit check below refuses it.
            std::string pname, mode = "if";
            if (!r.Get(cs[i], "parameter", pname, cp) || !r.Get(cs[i], "mode", mode, cp) ||
                !r.Get(cs[i], "threshold", cond.threshold, cp))
                return false;
            cond.parameter = c.FindParameter(AnimatorHash(pname));
            if (cond.parameter < 0) return r.Fail(cp + "/parameter", "no parameter named '" + pname + "'");
            if (!ParseMode(mode, cond.mode)) return r.Fail(cp + "/mode", "unknown condition mode '" + mode + "'");
            auto type = c.parameters[cond.parameter].type;
            bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
            bool modeBool = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
            // The animator reads the bool slot for if and ifNot and the number slots for the rest,
            // so a mismatch would test a value that is never set. "greater" on a bool and "if" on
            // a float both fail here.
            if (boolish != modeBool)
                return r.Fail(cp + "/mode", "mode '" + mode + "' does not fit parameter '" + pname + "'");
            // These modes compare the int slot at run time, which a float parameter does not use.
            if ((cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual) &&
                type != AnimatorParameterType::Int)
                return r.Fail(cp + "/mode", "equals/notEqual need an integer parameter");
            t.conditions.push_back(cond);
        }
    }
    // An empty condition list holds at every step, so such a transition would fire at once. As
    // any-state transitions may not have an exit time either, they need at least one condition.
    if (t.conditions.empty() && !t.hasExitTime)
        return r.Fail(path, "a transition without conditions needs an exit time");
    return true;
}

}  // namespace

// Returns null on any error, with the reason in error; a partly built controller never leaves this
// function.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const Json& j, std::string& error) {
    // Fail writes only into an empty string, so text left by an earlier call would hide the new
    // error.
    error.clear();
    Reader r{error};
    auto c = std::make_shared<AnimatorController>();
    if (!r.Keys(j, "", {"name", "parameters", "layers"})) return nullptr;
    if (!r.Get(j, "name", c->name, "")) return nullptr;
    if (j.contains("parameters")) {
        const Json& ps = j["parameters"];
        if (!ps.is_array()) return r.Fail("/parameters", "expected an array"), nullptr;
        for (size_t i = 0; i < ps.size(); ++i) {
            std::string p = "/parameters/" + std::to_string(i);
            if (!r.Keys(ps[i], p, {"name", "type", "default"})) return nullptr;
            AnimatorParameter prm;
            // A parameter without a type is a float.
            std::string type = "float";
            if (!r.Get(ps[i], "name", prm.name, p) || !r.Get(ps[i], "type", type, p)) return nullptr;
            if (prm.name.empty()) return r.Fail(p + "/name", "a parameter needs a name"), nullptr;
            prm.nameHash = AnimatorHash(prm.name);
            // Compares hashes, so two different names that share a hash are refused as well; a
            // lookup could only reach the first of them.
            if (c->FindParameter(prm.nameHash) >= 0) return r.Fail(p + "/name", "duplicate parameter"), nullptr;
            if (type == "float") {
                prm.type = AnimatorParameterType::Float;
                if (!r.Get(ps[i], "default", prm.defaultFloat, p)) return nullptr;
            } else if (type == "int") {
                prm.type = AnimatorParameterType::Int;
                if (!r.Get(ps[i], "default", prm.defaultInt, p)) return nullptr;
            } else if (type == "bool") {
                prm.type = AnimatorParameterType::Bool;
                if (!r.Get(ps[i], "default", prm.defaultBool, p)) return nullptr;
            } else if (type == "trigger") {
                prm.type = AnimatorParameterType::Trigger;
                // A trigger starts unset, so a default is an error instead of being ignored.
                if (ps[i].contains("default")) return r.Fail(p + "/default", "triggers have no default"), nullptr;
            } else {
                return r.Fail(p + "/type", "unknown parameter type '" + type + "'"), nullptr;
            }
            c->parameters.push_back(std::move(prm));
        }
    }
    // An absent, mistyped or empty list gets the same message.
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        return r.Fail("/layers", "expected a non-empty array of layers"), nullptr;
    const Json& ls = j["layers"];
    for (size_t li = 0; li < ls.size(); ++li) {
        std::string lp = "/layers/" + std::to_string(li);
        const Json& lj = ls[li];
        if (!r.Keys(lj, lp, {"name", "default", "weight", "states", "anyState"})) return nullptr;
        AnimatorLayer layer;
        std::string def;
        if (!r.Get(lj, "name", layer.name, lp) || !r.Get(lj, "default", def, lp) ||
            !r.Get(lj, "weight", layer.weight, lp))
            return nullptr;
        // The animator indexes its current state without a check, so a layer cannot be empty.
        if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty())
            return r.Fail(lp + "/states", "expected a non-empty array of states"), nullptr;
        const Json& ss = lj["states"];
        for (size_t si = 0; si < ss.size(); ++si) {
            std::string sp = lp + "/states/" + std::to_string(si);
            const Json& sj = ss[si];
            if (!r.Keys(sj, sp,
                        {"name", "clip", "speed", "speedParameter", "cycleOffsetParameter", "loop", "tag", "events",
                         "transitions"}))
                return nullptr;
            AnimatorState st;
            std::string speedParam, offsetParam;
            if (!r.Get(sj, "name", st.name, sp) || !r.Get(sj, "clip", st.clip, sp) ||
                !r.Get(sj, "speed", st.speed, sp) || !r.Get(sj, "speedParameter", speedParam, sp) ||
                !r.Get(sj, "cycleOffsetParameter", offsetParam, sp) || !r.Get(sj, "loop", st.loop, sp) ||
                !r.Get(sj, "tag", st.tag, sp))
                return nullptr;
            if (st.name.empty()) return r.Fail(sp + "/name", "a state needs a name"), nullptr;
            st.nameHash = AnimatorHash(st.name);
            // The check runs before the state is added, so it compares only with earlier ones.
            // Names need to be unique within a layer; two layers may use the same name.
            if (layer.FindState(st.nameHash) >= 0) return r.Fail(sp + "/name", "duplicate state"), nullptr;
            // A state without a tag gets 0, not the hash of an empty string.
            st.tagHash = st.tag.empty() ? 0 : AnimatorHash(st.tag);
            // A state without a clip still needs a real one, since its length is read below.
            if (st.clip.empty()) st.clip = "Empty";
            const ProceduralClip* clip = ClipLibrary::Get().Find(st.clip);
            if (!clip) return r.Fail(sp + "/clip", "no procedural clip named '" + st.clip + "'"), nullptr;
            // Copied because the animator divides by it at each step to turn seconds into
            // normalized time.
            st.length = clip->length();
            // Stored as an index. It must be a float because the animator multiplies by the float
            // slot without looking at the type.
            if (!speedParam.empty()) {
                st.speedParameter = c->FindParameter(AnimatorHash(speedParam));
                if (st.speedParameter < 0 || c->parameters[st.speedParameter].type != AnimatorParameterType::Float)
                    return r.Fail(sp + "/speedParameter", "no float parameter named '" + speedParam + "'"), nullptr;
            }
            // The same rule holds here: the offset is added to the sample time from the float
            // slot.
            if (!offsetParam.empty()) {
                st.cycleOffsetParameter = c->FindParameter(AnimatorHash(offsetParam));
                if (st.cycleOffsetParameter < 0 ||
                    c->parameters[st.cycleOffsetParameter].type != AnimatorParameterType::Float)
                    return r.Fail(sp + "/cycleOffsetParameter", "no float parameter named '" + offsetParam + "'"),
                           nullptr;
            }
            if (sj.contains("events")) {
                const Json& es = sj["events"];
                if (!es.is_array()) return r.Fail(sp + "/events", "expected an array"), nullptr;
                for (size_t ei = 0; ei < es.size(); ++ei) {
                    std::string ep = sp + "/events/" + std::to_string(ei);
                    if (!r.Keys(es[ei], ep, {"time", "function", "argument"})) return nullptr;
                    AnimationEvent ev;
                    if (!r.Get(es[ei], "time", ev.time, ep) || !r.Get(es[ei], "function", ev.function, ep) ||
                        !r.Get(es[ei], "argument", ev.argument, ep))
                        return nullptr;
                    if (ev.function.empty()) return r.Fail(ep + "/function", "an event needs a function"), nullptr;
                    // Event times are fractions of the clip, with both ends included. In a looping
                    // state, an event at 1 first fires when the first loop ends, not at the start.
                    if (ev.time < 0.f || ev.time > 1.f) return r.Fail(ep + "/time", "expected 0..1"), nullptr;
                    st.events.push_back(std::move(ev));
                }
            }
            layer.states.push_back(std::move(st));
        }
        // A second pass, so a transition may name a state that comes later in the file. By now
        // every entry is known to be an object with a unique name, and the states vector no longer
        // grows.
        for (size_t si = 0; si < ss.size(); ++si) {
            if (!ss[si].contains("transitions")) continue;
            std::string tp = lp + "/states/" + std::to_string(si) + "/transitions";
            const Json& ts = ss[si]["transitions"];
            if (!ts.is_array()) return r.Fail(tp, "expected an array"), nullptr;
            for (size_t ti = 0; ti < ts.size(); ++ti) {
                AnimatorTransition t;
                if (!ParseTransition(r, ts[ti], tp + "/" + std::to_string(ti), *c, ss, t, false)) return nullptr;
                layer.states[si].transitions.push_back(std::move(t));
            }
        }
        if (lj.contains("anyState")) {
            const Json& ts = lj["anyState"];
            if (!ts.is_array()) return r.Fail(lp + "/anyState", "expected an array"), nullptr;
            for (size_t ti = 0; ti < ts.size(); ++ti) {
                AnimatorTransition t;
                if (!ParseTransition(r, ts[ti], lp + "/anyState/" + std::to_string(ti), *c, ss, t, true))
                    return nullptr;
                // The animator tests exit times only for a state's own transitions, so one given
                // here would have no effect.
                if (t.hasExitTime)
                    return r.Fail(lp + "/anyState/" + std::to_string(ti), "any-state transitions have no exit time"),
                           nullptr;
                layer.anyState.push_back(std::move(t));
            }
        }
        // Looked up after the states are read. If no name is given, the layer keeps its initial
        // defaultState.
        if (!def.empty()) {
            layer.defaultState = layer.FindState(AnimatorHash(def));
            if (layer.defaultState < 0) return r.Fail(lp + "/default", "no state named '" + def + "'"), nullptr;
        }
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// Successful loads stay in the cache until the program ends, so a file changed on disk is not read
// again. Failures are not stored, and the next call tries the file anew.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path, std::string& error) {
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    // A leading slash marks a full path; other names are taken from the content folder. The cache
    // uses the resulting path as its key, so both spellings of one file can share an entry.
    std::string full = !path.empty() && path[0] == '/' ? path : Paths::ContentPath(path);
    if (auto it = cache.find(full); it != cache.end()) return it->second;
    std::ifstream in(full);
    if (!in) {
        error = full + ": cannot be read";
        return nullptr;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked on the raw text, before the parser spends time and memory on it. An empty result
    // means the text is within bounds.
    if (std::string bound = CheckJsonBounds(text, kContentJsonBounds); !bound.empty()) {
        error = full + ": the file " + bound;
        return nullptr;
    }
    // The last argument turns off exceptions: broken text gives a discarded value, reported as an
    // ordinary error.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = full + ": not valid JSON";
        return nullptr;
    }
    auto c = FromJson(j, error);
    if (!c) {
        error = full + ": " + error;
        return nullptr;
    }
    cache[full] = c;
    return c;
}

}  // namespace engine
