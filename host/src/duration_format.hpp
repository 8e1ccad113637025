// The host's notation for elapsed time in its console lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace korth {

// The host's duration notation: integer part and unit (s, ms, µs or ns, the largest that is at
// least one), then the remainder as 9, 6 or 3 decimals without trailing zeros ("1.5036s", "10ms").
std::string format_elapsed(std::chrono::nanoseconds elapsed);

}  // namespace korth
