// Builds the compiled-in application context on a thread of its own with a large stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "weft/context.hpp"

namespace korth {

inline constexpr std::string_view kContextThreadName = "generated weft context creation";
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;
inline constexpr std::string_view kContextFailureLine = "the generated Weft `Context` panicked during creation";

// The whole body of the context thread.
weft::AppContext context_thread_body();

// Runs context_thread_body on the context thread and joins it at once. nullopt when the body broke
// off (its own report is on standard error already). A thread that cannot be created is fatal.
std::optional<weft::AppContext> create_context_on_thread();

}  // namespace korth
