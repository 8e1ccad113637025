/*
 * Picks the unit by size, then builds the decimals from the integer remainder, so no
 * floating-point rounding occurs.
 */
#include "duration_format.hpp"

namespace korth {

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  // Negative times count as zero, which gives "0ns".
  const std::uint64_t ns = static_cast<std::uint64_t>(elapsed.count() < 0 ? 0 : elapsed.count());
  struct Unit {
    std::uint64_t size;
    int digits;
    const char* name;
  };
  const Unit units[] = {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}, {1, 0, "ns"}};
  const Unit* unit = &units[3];
  for (const auto& u : units) {
    if (ns >= u.size) {
      unit = &u;
      break;
    }
  }
  std::string text = std::to_string(ns / unit->size);
  if (std::uint64_t rest = ns % unit->size) {
    std::string fraction = std::to_string(rest);
    // Restores leading zeros: 1050000 ns leaves 50000, padded to "050000", trimmed to "05", giving
    // "1.05ms".
    fraction.insert(0, static_cast<std::size_t>(unit->digits) - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + unit->name;
}

}  // namespace korth
