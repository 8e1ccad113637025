// Unrecoverable set-up failures of the host.
#pragma once

#include <string_view>

namespace korth {

inline constexpr int kFatalExitCode = 101;

// Writes "<message>: <cause>" (or just the message) as one line on standard error and ends the
// process with exit code 101.
[[noreturn]] void fatal_error(std::string_view message, std::string_view cause = {});

}  // namespace korth
