#pragma once
#include <cstddef>
#include <cstdint>

#include "store.hpp"

namespace zelvo {

// Replies whose process died mid-turn (a hard kill, a power loss) are still "in progress" in the store,
// and no turn will ever finish them. Run before serving: each is completed as aborted and its unfinished
// tool calls end in error, the same records a stopped turn leaves. No events: nobody listens yet, and
// readers load these records when they connect. Returns how many replies were repaired.
std::size_t repair_interrupted_turns(Store& store, std::int64_t now);

}  // namespace zelvo
