/*
 * Builds ids from a millisecond clock, a counter and a random tail. All threads share one clock
 * state behind a mutex, so two calls in the same millisecond get different counters. The number is
 * written as fixed-width hex, which makes text order follow numeric order.
 */
#include "ids.hpp"

#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>

namespace zelvo::ids {
namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string hex48(std::uint64_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(12, '0');
  for (int i = 11; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::string random_part() {
  // One engine per thread, so drawing characters needs no lock.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string out(14, '0');
  for (auto& c : out) c = kAlphabet[engine() % kAlphabet.size()];
  return out;
}

struct Clock {
  std::mutex mutex;
  std::uint64_t last_millis = 0;
  std::uint64_t counter = 0;
};
Clock& clock_state() {
  static Clock clock;
  return clock;
}

std::uint64_t next_value() {
  auto& clock = clock_state();
  std::lock_guard lock(clock.mutex);
  auto now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  if (now != clock.last_millis) {
    clock.last_millis = now;
    clock.counter = 0;
  }
  // Incremented after the reset, so the first id of a millisecond carries 1.
  ++clock.counter;
  return now * 4096 + clock.counter;
}

}  // namespace

std::string hex_part(std::uint64_t millis, std::uint64_t counter, Order order) {
  auto value = millis * 4096 + counter;
  // Complementing makes later values smaller: millis 1 and counter 2 give 000000001002 ascending,
  // ffffffffeffd descending.
  if (order == Order::descending) value = ~value;
  return hex48(value & 0xFFFFFFFFFFFFull);
}

std::string make(std::string_view prefix, Order order) {
  auto value = next_value();
  if (order == Order::descending) value = ~value;
  return std::string(prefix) + "_" + hex48(value & 0xFFFFFFFFFFFFull) + random_part();
}

std::string ascending_after(std::string_view prefix, std::string_view after) {
  constexpr std::uint64_t mask = 0xFFFFFFFFFFFFull;
  std::uint64_t floor_value = 0;
  auto underscore = after.find('_');
  // 13 is the underscore plus the 12 hex digits; a shorter `after` leaves the floor at 0.
  if (underscore != std::string_view::npos && after.size() >= underscore + 13) {
    try {
      floor_value = std::stoull(std::string(after.substr(underscore + 1, 12)), nullptr, 16);
    } catch (const std::exception&) {
      floor_value = 0;
    }
  }
  auto value = next_value() & mask;
  // One above the floor is enough, since the hex part is compared before the random tail: a floor
  // ending in 0ff yields 100.
  if (value <= floor_value) value = (floor_value + 1) & mask;
  return std::string(prefix) + "_" + hex48(value & 0xFFFFFFFFFFFFull) + random_part();
}

}  // namespace zelvo::ids
