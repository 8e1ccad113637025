#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Identifiers in the shared format: prefix, "_", 12 hex digits of (ms * 4096 + counter), 14 base-62 characters.
// Ascending ids sort by creation time as text; descending ids (sessions) sort newest first.
namespace zelvo::ids {

enum class Order { ascending, descending };

// Pure form for tests: the hex part of a timestamp and counter.
std::string hex_part(std::uint64_t millis, std::uint64_t counter, Order order);

std::string make(std::string_view prefix, Order order = Order::ascending);
inline std::string ascending(std::string_view prefix) { return make(prefix, Order::ascending); }
inline std::string descending(std::string_view prefix) { return make(prefix, Order::descending); }

// An ascending id that is guaranteed to sort after `after` (an id of the same prefix made elsewhere,
// possibly by the page with a clock a little ahead of ours).
std::string ascending_after(std::string_view prefix, std::string_view after);

}  // namespace zelvo::ids
