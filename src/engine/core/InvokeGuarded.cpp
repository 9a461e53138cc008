// Logging of an exception a guarded callback threw.
#include "engine/core/InvokeGuarded.h"

#include <typeinfo>

#include "engine/core/Log.h"

namespace engine::detail {

void ReportGuardedException(std::exception_ptr error, std::string_view where) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Exception(std::string(typeid(e).name()) + ": " + e.what(), std::string(where));
    } catch (...) {
        Log::Exception("unknown exception", std::string(where));
    }
}

}  // namespace engine::detail
