// The compiled-in application context of Korth.
#pragma once

#include "weft/context.hpp"

namespace korth {

// Assembles the context from compiled-in constants. Called once, on the context-creation thread.
weft::AppContext build_generated_context();

}  // namespace korth
