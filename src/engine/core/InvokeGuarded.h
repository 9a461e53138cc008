// The one exception guard of the engine: callbacks into game code (lifecycle calls, physics
// events, tweens, routines, UI clicks and events, messages, system hooks) must not take the
// frame down. An exception is logged at level Exception, naming where it came from, and the
// caller carries on as if the callback had returned.
#pragma once
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
// Logs the exception in flight (or `error`) with its type and message.
void ReportGuardedException(std::exception_ptr error, std::string_view where);
}  // namespace detail

// Runs `fn`; false when it threw. `where` is a string or a callable that returns one, called
// only when something was thrown, so a guarded call costs no string on the good path.
template <class F, class Where>
bool InvokeGuarded(F&& fn, Where&& where) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        if constexpr (std::is_invocable_v<Where&>)
            detail::ReportGuardedException(std::current_exception(), std::string(where()));
        else
            detail::ReportGuardedException(std::current_exception(), std::string_view(where));
        return false;
    }
}

}  // namespace engine
