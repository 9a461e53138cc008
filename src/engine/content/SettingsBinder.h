// Binds a component's settings by name to the JSON of a template. A component lists its
// settings once in Bind(); the loader uses that list to read values, report unknown
// settings and wrong types (with file and JSON path), and to resolve object references.
//
//   void Bind(SettingsBinder& b) override {
//       b("speed", speed)("target", target)("curve", speedCurve);
//   }
//
// Supported field types: bool, integers, float, double, std::string, Vec2/3/4, Quat (Euler
// degrees [x,y,z]), Color ([r,g,b(,a)] or "#RRGGBB[AA]"), LayerMask (layer names or a number),
// Curve, enums (numbers), std::vector<T> and std::array<T,N> of those, structs with their own
// Bind(SettingsBinder&) (nested objects), Ref<GameObject>, Ref<Transform>, Ref<C> for a component
// type C (an object path: "Child/Grandchild" from the template root, "/Root/Child" from the
// scene's root objects, "" the root itself; null leaves it empty) and TemplateRef (a template
// name). Other modules add types by specialising BindTraits<T>.
#pragma once
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Component;
class Template;

using Json = nlohmann::json;

// A template addressed by name; resolved when content is loaded.
struct TemplateRef {
    std::string name;
    const Template* get() const;
    explicit operator bool() const { return get() != nullptr; }
};

class BindContext;

template <class T, class = void>
struct BindTraits;  // specialise: static bool Read(const Json&, T&, BindContext&)

class BindContext {
public:
    // Error at the current JSON path (the binder prefixes file and path).
    void Error(std::string message);
    std::string path;  // JSON path of the value being read, e.g. /components/2/speed
    std::string file;
    // Deferred work after the whole tree exists (object references).
    std::function<void(std::string objectPath, std::function<void(GameObject*)> assign, std::string jsonPath)> deferRef;
    std::vector<std::string>* errors = nullptr;
};

class SettingsBinder {
public:
    explicit SettingsBinder(const Json* object, BindContext* ctx) : json_(object), ctx_(ctx) {}

    template <class T>
    SettingsBinder& operator()(std::string_view name, T& field) {
        // A Range after a setting the content leaves out checks nothing (not the one before it).
        lastNumberRead_ = false;
        if (!json_ || !json_->is_object()) return *this;
        auto it = json_->find(std::string(name));
        consumed_.emplace_back(name);
        if (it == json_->end()) return *this;
        std::string saved = ctx_->path;
        ctx_->path += "/";
        ctx_->path += name;
        bool ok = BindTraits<T>::Read(*it, field, *ctx_);
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            lastNumber_ = static_cast<double>(field);
            lastNumberRead_ = ok;
            lastPath_ = ctx_->path;
        } else {
            lastNumberRead_ = false;
        }
        ctx_->path = saved;
        return *this;
    }

    // Limits the number setting bound just before, where a value outside them breaks the game
    // (a count the game allocates for, a size it divides by): b("botCount", botCount).Range(0, 64).
    // Checked only when the content gives the setting; the code default is not checked.
    SettingsBinder& Range(double min, double max) {
        if (lastNumberRead_ && (lastNumber_ < min || lastNumber_ > max)) {
            std::string saved = ctx_->path;
            ctx_->path = lastPath_;
            ctx_->Error(fmt::format("{} is outside the allowed range {} to {}", lastNumber_, min, max));
            ctx_->path = saved;
        }
        lastNumberRead_ = false;
        return *this;
    }

    bool Has(std::string_view name) const { return json_ && json_->is_object() && json_->contains(std::string(name)); }
    const std::vector<std::string>& consumed() const { return consumed_; }
    BindContext& context() { return *ctx_; }

private:
    const Json* json_;
    BindContext* ctx_;
    std::vector<std::string> consumed_;
    double lastNumber_ = 0;
    bool lastNumberRead_ = false;
    std::string lastPath_;
};

// ---- traits for the built-in types ----

template <class T>
struct BindTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& out, BindContext& c) {
        if (!j.is_number()) {
            c.Error("expected a number");
            return false;
        }
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) {
                c.Error("expected an integer");
                return false;
            }
            // A value the field cannot hold would wrap silently.
            bool fits = j.is_number_unsigned()
                            ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                            : j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                                  (j.get<int64_t>() < 0 || static_cast<uint64_t>(j.get<int64_t>()) <=
                                                               static_cast<uint64_t>(std::numeric_limits<T>::max()));
            if (!fits) {
                c.Error("the integer does not fit this setting");
                return false;
            }
        } else {
            // 1e308 is valid JSON but infinite as a float; positions and speeds must stay finite.
            if (!std::isfinite(static_cast<T>(j.get<double>()))) {
                c.Error("expected a finite number");
                return false;
            }
        }
        out = j.get<T>();
        return true;
    }
};

template <>
struct BindTraits<bool> {
    static bool Read(const Json& j, bool& out, BindContext& c) {
        if (!j.is_boolean()) {
            c.Error("expected true or false");
            return false;
        }
        out = j.get<bool>();
        return true;
    }
};

template <class T>
struct BindTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(const Json& j, T& out, BindContext& c) {
        if (!j.is_number_integer()) {
            c.Error("expected an integer (enum value)");
            return false;
        }
        out = static_cast<T>(j.get<int>());
        return true;
    }
};

template <>
struct BindTraits<std::string> {
    static bool Read(const Json& j, std::string& out, BindContext& c) {
        if (!j.is_string()) {
            c.Error("expected a string");
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
};

bool ReadFloats(const Json& j, float* out, size_t n, BindContext& c);

template <>
struct BindTraits<Vec2> {
    static bool Read(const Json& j, Vec2& v, BindContext& c) { return ReadFloats(j, &v.x, 2, c); }
};
template <>
struct BindTraits<Vec3> {
    static bool Read(const Json& j, Vec3& v, BindContext& c) { return ReadFloats(j, &v.x, 3, c); }
};
template <>
struct BindTraits<Vec4> {
    static bool Read(const Json& j, Vec4& v, BindContext& c) { return ReadFloats(j, &v.x, 4, c); }
};
template <>
struct BindTraits<Quat> {
    static bool Read(const Json& j, Quat& q, BindContext& c);
};
template <>
struct BindTraits<Color> {
    static bool Read(const Json& j, Color& col, BindContext& c);
};
template <>
struct BindTraits<LayerMask> {
    static bool Read(const Json& j, LayerMask& m, BindContext& c);
};
template <>
struct BindTraits<Curve> {
    static bool Read(const Json& j, Curve& curve, BindContext& c);
};
template <>
struct BindTraits<TemplateRef> {
    static bool Read(const Json& j, TemplateRef& t, BindContext& c);
};

template <class T>
struct BindTraits<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& out, BindContext& c) {
        if (!j.is_array()) {
            c.Error("expected an array");
            return false;
        }
        out.clear();
        out.resize(j.size());
        std::string saved = c.path;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            c.path = saved + "/" + std::to_string(i);
            ok &= BindTraits<T>::Read(j[i], out[i], c);
        }
        c.path = saved;
        return ok;
    }
};

template <class T, size_t N>
struct BindTraits<std::array<T, N>> {
    static bool Read(const Json& j, std::array<T, N>& out, BindContext& c) {
        if (!j.is_array() || j.size() != N) {
            c.Error("expected an array of " + std::to_string(N));
            return false;
        }
        std::string saved = c.path;
        bool ok = true;
        for (size_t i = 0; i < N; ++i) {
            c.path = saved + "/" + std::to_string(i);
            ok &= BindTraits<T>::Read(j[i], out[i], c);
        }
        c.path = saved;
        return ok;
    }
};

// Structs with their own Bind are nested objects; unknown members are errors there too.
template <class T>
concept HasBind = requires(T& t, SettingsBinder& b) {
    t.Bind(b);
}
&&!std::is_base_of_v<Component, T>;

void CheckConsumed(const Json& j, const SettingsBinder& b, BindContext& c);

template <HasBind T>
struct BindTraits<T> {
    static bool Read(const Json& j, T& out, BindContext& c) {
        if (!j.is_object()) {
            c.Error("expected an object");
            return false;
        }
        SettingsBinder b(&j, &c);
        out.Bind(b);
        CheckConsumed(j, b, c);
        return true;
    }
};

// Object references resolve after the whole tree is built.
GameObject* RefTargetObject(GameObject* go);
Transform* RefTargetTransform(GameObject* go);

template <class T>
struct BindTraits<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& out, BindContext& c) {
        if (j.is_null()) {
            out.Reset();
            return true;
        }
        if (!j.is_string()) {
            c.Error("expected an object path (string) or null");
            return false;
        }
        Ref<T>* field = &out;
        std::string jsonPath = c.path;
        std::string file = c.file;
        std::vector<std::string>* errors = c.errors;
        c.deferRef(
            j.get<std::string>(),
            [field, jsonPath, file, errors](GameObject* go) {
                if constexpr (std::is_same_v<T, GameObject>) {
                    *field = go;
                } else if constexpr (std::is_same_v<T, Transform>) {
                    *field = RefTargetTransform(go);
                } else {
                    T* comp = go->template GetComponent<T>();
                    if (!comp && errors) {
                        std::string type = "matching";
                        if constexpr (requires { T::TypeName; }) type = T::TypeName;
                        errors->push_back(file + ": " + jsonPath + ": object '" + go->name + "' has no " + type +
                                          " component");
                    }
                    *field = comp;
                }
            },
            jsonPath);
        return true;
    }
};

}  // namespace engine
