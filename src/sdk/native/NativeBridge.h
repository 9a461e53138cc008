// The bridge to the app's platform-side classes: static methods and static fields registered by
// class and member name and called with typed arguments — the shape a JNI bridge has. A missing
// member or a wrong argument type fails inside the bridge and comes back as an error result.
//
//   sdk::native::NativeClass java("com.Pellora.PelloraJava");
//   auto id = java.CallStatic<std::string>("getSessionId");
//   if (id.ok) sessionId = id.value;
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sdk/native/NativeValue.h"

namespace sdk::native {

using Args = std::vector<Value>;

// Thrown by a method implementation for bad arguments; the bridge turns it into an error result.
struct NativeError {
    std::string message;
};

template <class T>
struct NativeResult {
    bool ok = false;
    T value{};
    std::string error;
};
template <>
struct NativeResult<void> {
    bool ok = false;
    std::string error;
};

// One call as the bridge saw it (for the native call log).
struct CallRecord {
    std::string className;
    std::string member;
    bool isField = false;
    const Args* args = nullptr;
    bool ok = false;
    std::string error;
};

class NativeRegistry {
public:
    using Method = std::function<Value(const Args&)>;
    using Field = std::function<Value()>;
    using Observer = std::function<void(const CallRecord&)>;

    static NativeRegistry& Get();

    void RegisterMethod(const std::string& className, const std::string& method, Method fn);
    void RegisterField(const std::string& className, const std::string& field, Field fn);
    bool HasMethod(const std::string& className, const std::string& method) const;
    void Clear();
    // Sees every call, successful or not (the host's call log).
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    NativeResult<Value> Call(const std::string& className, const std::string& method, const Args& args);
    NativeResult<Value> GetField(const std::string& className, const std::string& field);

private:
    std::map<std::pair<std::string, std::string>, Method> methods_;
    std::map<std::pair<std::string, std::string>, Field> fields_;
    Observer observer_;
};

// Typed argument access for method implementations; throws NativeError on a mismatch.
template <class T>
const T& Arg(const Args& args, size_t index, const char* what) {
    if (index >= args.size()) throw NativeError{std::string("missing argument ") + what};
    const T* v = std::get_if<T>(&args[index]);
    if (!v) throw NativeError{std::string("argument ") + what + " has type " + TypeName(args[index])};
    return *v;
}
void ExpectArgCount(const Args& args, size_t count);

namespace detail {
template <class T>
NativeResult<T> Convert(NativeResult<Value>&& r, const std::string& where) {
    NativeResult<T> out;
    out.error = std::move(r.error);
    if (!r.ok) return out;
    if (auto* v = std::get_if<T>(&r.value)) {
        out.ok = true;
        out.value = std::move(*v);
    } else {
        out.error = where + " returned " + TypeName(r.value);
    }
    return out;
}
}  // namespace detail

// A handle to one platform-side class.
class NativeClass {
public:
    explicit NativeClass(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    template <class R = void, class... A>
    NativeResult<R> CallStatic(const std::string& method, A&&... args) const {
        Args list{Value(std::forward<A>(args))...};
        auto r = NativeRegistry::Get().Call(name_, method, list);
        if constexpr (std::is_void_v<R>) {
            return NativeResult<void>{r.ok, std::move(r.error)};
        } else {
            return detail::Convert<R>(std::move(r), name_ + "." + method);
        }
    }
    template <class R>
    NativeResult<R> GetStatic(const std::string& field) const {
        return detail::Convert<R>(NativeRegistry::Get().GetField(name_, field), name_ + "." + field);
    }

private:
    std::string name_;
};

}  // namespace sdk::native
