/*
 * Converts JSON values into typed settings: rotations, colours, layer masks, curves and template
 * references. A reader that rejects a value reports it through the BindContext and returns false.
 * The context's path is shared state that goes into each message, so it has to point at the value
 * before a reader runs. Template names are looked up in the Content store, so a template must be
 * there before a setting that names it is read.
 */
#include "engine/content/SettingsBinder.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"

namespace engine {

// Without an error list the message is dropped, and the caller learns of the fault only from the
// reader's return value.
void BindContext::Error(std::string message) {
    if (errors) errors->push_back(file + ": " + (path.empty() ? "/" : path) + ": " + message);
}

// Looked up anew on each call, so the result follows the store's present contents. It is null for
// an empty or unknown name.
const Template* TemplateRef::get() const { return name.empty() ? nullptr : Content::Get().FindTemplate(name); }

bool ReadFloats(const Json& j, float* out, size_t n, BindContext& c) {
    if (!j.is_array() || j.size() != n) {
        c.Error("expected an array of " + std::to_string(n) + " numbers");
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            c.Error("expected an array of " + std::to_string(n) + " numbers");
            return false;
        }
        // Tested as a float because that is what gets stored: 1e39 is finite as a double but
        // becomes infinity here.
        if (!std::isfinite(j[i].get<float>())) {
            c.Error("expected an array of " + std::to_string(n) + " finite numbers");
            return false;
        }
    }
    // Written only after every element has passed, so out is unchanged when the function returns
    // false.
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}

bool BindTraits<Quat>::Read(const Json& j, Quat& q, BindContext& c) {
    Vec3 e;
    if (!ReadFloats(j, &e.x, 3, c)) return false;
    q = math::Euler(e);
    return true;
}

bool BindTraits<Color>::Read(const Json& j, Color& col, BindContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!Color::FromHex(s.c_str(), s.size(), col)) {
            c.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            return false;
        }
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour.
        float v[4] = {1, 1, 1, 1};
        if (!ReadFloats(j, v, j.size(), c)) return false;
        col = {v[0], v[1], v[2], v[3]};
        return true;
    }
    c.Error("expected a colour: [r,g,b], [r,g,b,a] or \"#RRGGBB[AA]\"");
    return false;
}

bool BindTraits<LayerMask>::Read(const Json& j, LayerMask& m, BindContext& c) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // Going through int64 keeps all 32 bits: both -1 and 4294967295 give a mask with every
        // layer set.
        m = LayerMask(static_cast<uint32_t>(j.get<int64_t>()));
        return true;
    }
    if (j.is_array()) {
        // Each name sets one bit: layers 3 and 8 give 8 + 256 = 264. An empty list gives 0, a mask
        // with no layer.
        uint32_t v = 0;
        for (auto& e : j) {
            if (!e.is_string()) {
                c.Error("expected layer names");
                return false;
            }
            int l = LayerMask::NameToLayer(e.get<std::string>());
            if (l < 0) {
                c.Error("unknown layer '" + e.get<std::string>() + "'");
                return false;
            }
            v |= 1u << l;
        }
        m = LayerMask(v);
        return true;
    }
    c.Error("expected a layer mask: a number or a list of layer names");
    return false;
}

bool BindTraits<Curve>::Read(const Json& j, Curve& curve, BindContext& c) {
    // [[t, v], ...] gets linear tangents; [[t, v, in, out], ...] gives them explicitly;
    // a single number is a constant curve.
    if (j.is_number()) {
        curve = Curve::Constant(j.get<float>());
        return true;
    }
    if (!j.is_array() || j.empty()) {
        c.Error("expected a curve: a number or a list of [time, value(, inTangent, outTangent)] keys");
        return false;
    }
    std::vector<CurveKey> keys;
    bool explicitTangents = true;
    for (auto& k : j) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4) ||
            !std::all_of(k.begin(), k.end(), [](const Json& x) { return x.is_number(); })) {
            c.Error("curve keys are [time, value] or [time, value, inTangent, outTangent]");
            return false;
        }
        if (!std::all_of(k.begin(), k.end(), [](const Json& x) { return std::isfinite(x.get<float>()); })) {
            c.Error("curve keys must be finite numbers");
            return false;
        }
        CurveKey key{k[0].get<float>(), k[1].get<float>(), 0.f, 0.f};
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        } else {
            explicitTangents = false;
        }
        // Only a step back in time is refused; two keys may share a time.
        if (!keys.empty() && key.time < keys.back().time) {
            c.Error("curve keys must be in time order");
            return false;
        }
        keys.push_back(key);
    }
    // One key without tangents is enough to enter here, and the slopes then also replace tangents
    // given by neighbouring keys. Keys [0, 0] and [2, 1] have slope 0.5, stored as the first key's
    // out and the second key's in tangent.
    if (!explicitTangents) {
        for (size_t i = 0; i + 1 < keys.size(); ++i) {
            float dt = keys[i + 1].time - keys[i].time;
            // Keys at the same time would divide by zero, so their slope is 0.
            float s = dt > 0 ? (keys[i + 1].value - keys[i].value) / dt : 0.f;
            keys[i].outTangent = s;
            keys[i + 1].inTangent = s;
        }
    }
    curve = Curve(std::move(keys));
    return true;
}

bool BindTraits<TemplateRef>::Read(const Json& j, TemplateRef& t, BindContext& c) {
    // Null is a valid way to say "no template": the name is cleared and get() then returns null.
    if (j.is_null()) {
        t.name.clear();
        return true;
    }
    if (!j.is_string()) {
        c.Error("expected a template name");
        return false;
    }
    t.name = j.get<std::string>();
    if (!Content::Get().FindTemplate(t.name)) {
        c.Error("unknown template '" + t.name + "'");
        return false;
    }
    return true;
}

// Call this after the settings are bound: before that the consumed list is empty and every key
// would count as unknown.
void CheckConsumed(const Json& j, const SettingsBinder& b, BindContext& c) {
    if (!j.is_object()) return;
    const auto& used = b.consumed();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(used.begin(), used.end(), it.key()) == used.end()) {
            // The context is shared with the caller, so the key is added to its path for one
            // message and then taken off again.
            std::string saved = c.path;
            c.path += "/" + it.key();
            c.Error("unknown setting '" + it.key() + "'");
            c.path = saved;
        }
    }
}

GameObject* RefTargetObject(GameObject* go) { return go; }
// Null passes through, so a reference without an object gives no transform.
Transform* RefTargetTransform(GameObject* go) { return go ? &go->transform() : nullptr; }

}  // namespace engine
