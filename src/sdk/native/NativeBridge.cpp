/*
 * Carries calls in both directions between the game and its platform side. Outgoing calls are
 * looked up by class and member name in one process-wide registry, and the observer is told the
 * outcome just before the result returns. Incoming messages wait in a queue owned by a system of
 * the current engine, which hands them to named game objects when a frame begins or when
 * DeliverPending is called.
 */
#include "sdk/native/NativeBridge.h"

#include <deque>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/native/NativeMessages.h"

namespace sdk::native {

const char* TypeName(const Value& v) {
    // The cases follow the order of the alternatives in Value, so inserting or moving a type there
    // means renumbering here.
    switch (v.index()) {
        case 0:
            return "void";
        case 1:
            return "String";
        case 2:
            return "int";
        case 3:
            return "long";
        case 4:
            return "double";
        case 5:
            return "float";
        case 6:
            return "boolean";
        default:
            return "android.os.Bundle";
    }
}

nlohmann::ordered_json ToJson(const Value& v) {
    using J = nlohmann::ordered_json;
    return std::visit(
        [](const auto& x) -> J {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, Bundle>) {
                // A bundle becomes an array rather than an object, so the order of the puts and
                // any repeated key survive. The "put" name keeps the type, since a JSON number
                // alone cannot tell putInt from putLong.
                J arr = J::array();
                for (auto& e : x.entries) {
                    J item = J::object();
                    item["put"] = e.put;
                    item["key"] = e.key;
                    std::visit([&](const auto& bv) { item["value"] = bv; }, e.value);
                    arr.push_back(std::move(item));
                }
                return arr;
            } else {
                return J(x);
            }
        },
        v);
}

void ExpectArgCount(const Args& args, size_t count) {
    // Meant for use inside a registered method: Call catches the NativeError and puts the class
    // and method name in front of its message.
    if (args.size() != count)
        throw NativeError{"expected " + std::to_string(count) + " arguments, got " + std::to_string(args.size())};
}

NativeRegistry& NativeRegistry::Get() {
    static NativeRegistry r;
    return r;
}

void NativeRegistry::RegisterMethod(const std::string& c, const std::string& m, Method fn) {
    // Registering the same class and member again replaces the earlier function.
    methods_[{c, m}] = std::move(fn);
}

void NativeRegistry::RegisterField(const std::string& c, const std::string& f, Field fn) {
    fields_[{c, f}] = std::move(fn);
}

bool NativeRegistry::HasMethod(const std::string& c, const std::string& m) const { return methods_.count({c, m}) != 0; }

void NativeRegistry::Clear() {
    methods_.clear();
    fields_.clear();
    // The observer goes too, so a call log has to be set again after Clear.
    observer_ = nullptr;
}

NativeResult<Value> NativeRegistry::Call(const std::string& c, const std::string& m, const Args& args) {
    NativeResult<Value> r;
    auto it = methods_.find({c, m});
    if (it == methods_.end()) {
        r.error = "no static method " + m + " in class " + c;
    } else {
        try {
            r.value = it->second(args);
            // Set only once the method has returned, so a throw leaves ok false and the value
            // empty.
            r.ok = true;
        } catch (const NativeError& e) {
            // NativeError does not derive from std::exception, so it needs a handler of its own.
            r.error = c + "." + m + ": " + e.message;
        } catch (const std::exception& e) {
            r.error = c + "." + m + ": " + e.what();
        }
    }
    // Runs for missing methods as well. The record only points at the caller's arguments, so an
    // observer that keeps them must copy them.
    if (observer_) observer_(CallRecord{c, m, false, &args, r.ok, r.error});
    return r;
}

NativeResult<Value> NativeRegistry::GetField(const std::string& c, const std::string& f) {
    NativeResult<Value> r;
    auto it = fields_.find({c, f});
    if (it == fields_.end()) {
        r.error = "no static field " + f + " in class " + c;
    } else {
        try {
            r.value = it->second();
            r.ok = true;
        } catch (const NativeError& e) {
            r.error = c + "." + f + ": " + e.message;
        }
    }
    // Fields take no arguments; the shared empty list spares observers a null check.
    static const Args none;
    if (observer_) observer_(CallRecord{c, f, true, &none, r.ok, r.error});
    return r;
}

// ---- messages back into the game ----

namespace {

struct Message {
    std::string object, method, argument;
    int delayFrames = 0;
};

class NativeMessagePump : public engine::EngineSystem {
public:
    std::deque<Message> queue;
    int Order() const override { return -100; }
    void OnFrameBegin() override { Deliver(); }
    int Deliver() {
        int delivered = 0;
        // Messages posted while delivering wait for the next frame, as a platform callback would.
        std::deque<Message> now;
        now.swap(queue);
        for (auto& m : now) {
            // The count drops by one per pass and the message is queued again. With delayFrames 2
            // it is held back on two passes and sent on the third. DeliverPending counts as a pass
            // too.
            if (m.delayFrames > 0) {
                --m.delayFrames;
                queue.push_back(std::move(m));
                continue;
            }
            engine::GameObject* go = engine::FindGameObject(m.object);
            if (go && go->SendMessage(m.method, m.argument)) {
                ++delivered;
            } else {
                // A message without a receiver is dropped, not retried.
                engine::Log::Warning("native message {} to '{}' found no receiver", m.method, m.object);
            }
        }
        return delivered;
    }
};

NativeMessagePump& Pump() {
    engine::Engine& e = engine::Engine::Current();
    // Reuses the engine's existing pump, since a second one would have a separate queue.
    if (auto* p = e.GetSystem<NativeMessagePump>()) return *p;
    return e.AddSystem<NativeMessagePump>();
}

}  // namespace

void NativeMessages::Post(std::string objectName, std::string method, std::string argument, int delayFrames) {
    Pump().queue.push_back({std::move(objectName), std::move(method), std::move(argument), delayFrames});
}

int NativeMessages::DeliverPending() { return Pump().Deliver(); }

}  // namespace sdk::native
