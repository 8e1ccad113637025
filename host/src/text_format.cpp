/*
 * Turns durations and raw bytes into printable text with two independent functions that keep no
 * state.
 */
#include "text_format.hpp"

namespace korth {

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  // A negative duration is shown as "0ns"; the clamp comes before the cast, which would otherwise
  // make it huge.
  const std::uint64_t ns = static_cast<std::uint64_t>(elapsed.count() < 0 ? 0 : elapsed.count());
  struct Unit {
    std::uint64_t size;
    int digits;
    const char* name;
  };
  const Unit units[] = {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}, {1, 0, "ns"}};
  // Zero is below every unit's size, so the loop picks none and this default stands.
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
    // The remainder loses its leading zeros as a number: 10'000'001 ns leaves 1, which is padded
    // to "000001" for "10.000001ms". It is not zero here, so the trim below always leaves a digit.
    fraction.insert(0, static_cast<std::size_t>(unit->digits) - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + unit->name;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (which excludes overlong
    // forms, surrogates and values past U+10FFFF); later bytes are plain continuation bytes.
    std::size_t length = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if (b == 0xED) length = 3, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    // Counts the lead byte too, so a bad byte still moves the loop on by one. For E2 82 41 it
    // stops at 2: one replacement covers E2 82, and 41 is then read afresh as "A".
    std::size_t valid = 1;
    while (length && valid < length && i + valid < bytes.size()) {
      const std::uint8_t c = bytes[i + valid];
      const bool ok = valid == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
      if (!ok) break;
      ++valid;
    }
    if (length && valid == length) {
      out.append(reinterpret_cast<const char*>(&bytes[i]), length);
    } else {
      out += kReplacement;
    }
    i += valid;
  }
  return out;
}

}  // namespace korth
