// Text helpers for the host's console lines and the server's output.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace korth {

// The host's duration notation: integer part and unit (s, ms, µs or ns, the largest that is at
// least one), then the remainder as 9, 6 or 3 decimals without trailing zeros ("1.5036s", "10ms").
std::string format_elapsed(std::chrono::nanoseconds elapsed);

// Decodes UTF-8, replacing each maximal invalid subsequence with U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace korth
