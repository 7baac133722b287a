// The message of a caught exception, for reporting errors that nothing else handled.
#pragma once

#include <exception>
#include <string>

namespace engine::core {

inline std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace engine::core
