#include "linear_trim.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace zelvo::sql {
namespace {

enum Ends { kLeft = 1, kRight = 2 };

// A character as SQLite counts them here: a byte below 0xC0, or a lead byte with the continuation
// bytes after it. Only text that is not UTF-8 can be split differently from SQLite's own trim.
std::size_t character_length(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (static_cast<unsigned char>(text[at]) >= 0xC0)
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

// The start of the character that ends just before `end`, looking back at most as far as UTF-8's
// longest character so that a long run of stray continuation bytes is not scanned again at each step.
std::size_t character_start(std::string_view text, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // Continuation bytes without their lead byte count byte by byte, as in `character_length`.
  if (static_cast<unsigned char>(text[at]) < 0xC0 || at + character_length(text, at) != end) at = end - 1;
  return at;
}

void trim(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto in = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!in) return;
  std::string_view text(in, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  auto set_text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  if (!set_text) return;
  std::string_view set(set_text, static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
  std::unordered_set<std::string_view> characters;
  for (std::size_t at = 0; at < set.size();) {
    auto length = character_length(set, at);
    characters.insert(set.substr(at, length));
    at += length;
  }
  auto ends = reinterpret_cast<std::intptr_t>(sqlite3_user_data(context));
  std::size_t begin = 0, end = text.size();
  if (ends & kLeft) {
    while (begin < end) {
      auto length = character_length(text.substr(0, end), begin);
      if (!characters.contains(text.substr(begin, length))) break;
      begin += length;
    }
  }
  if (ends & kRight) {
    while (end > begin) {
      auto start = std::max(begin, character_start(text, end));
      if (!characters.contains(text.substr(start, end - start))) break;
      end = start;
    }
  }
  sqlite3_result_text(context, text.data() + begin, static_cast<int>(end - begin), SQLITE_TRANSIENT);
}

}  // namespace

void use_linear_trim(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "trim", 2, kFlags, reinterpret_cast<void*>(std::intptr_t{kLeft | kRight}), trim, nullptr,
                          nullptr);
  sqlite3_create_function(db, "ltrim", 2, kFlags, reinterpret_cast<void*>(std::intptr_t{kLeft}), trim, nullptr,
                          nullptr);
  sqlite3_create_function(db, "rtrim", 2, kFlags, reinterpret_cast<void*>(std::intptr_t{kRight}), trim, nullptr,
                          nullptr);
}

}  // namespace zelvo::sql
