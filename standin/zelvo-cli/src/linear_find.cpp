#include "linear_find.hpp"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelvo::sql {
namespace {

// The places where `needle` (not empty) occurs in `haystack`, left to right, found in one pass (Knuth,
// Morris and Pratt): every place, or only those that do not overlap one already told. `take(at)` is told
// of each and answers whether to go on.
template <class Take>
void each_place(std::string_view haystack, std::string_view needle, bool overlapping, Take take) {
  std::vector<std::size_t> border(needle.size() + 1, 0);  // the longest proper border of each prefix
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k];
    if (needle[i] == needle[k]) ++k;
    border[i + 1] = k;
  }
  std::size_t matched = 0;
  for (std::size_t i = 0; i < haystack.size(); ++i) {
    while (matched > 0 && haystack[i] != needle[matched]) matched = border[matched];
    if (haystack[i] == needle[matched]) ++matched;
    if (matched == needle.size()) {
      if (!take(i + 1 - needle.size())) return;
      matched = overlapping ? border[matched] : 0;
    }
  }
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// instr(X, Y): the character position of the first Y in X counted from 1, 0 when there is none, 1 for
// an empty Y; bytes for two blobs. As SQLite's, a text is compared only where a character starts.
void instr(sqlite3_context* context, int, sqlite3_value** argv) {
  int haystack_type = sqlite3_value_type(argv[0]), needle_type = sqlite3_value_type(argv[1]);
  if (haystack_type == SQLITE_NULL || needle_type == SQLITE_NULL) return;
  if (sqlite3_value_bytes(argv[1]) == 0) return sqlite3_result_int(context, 1);
  bool blobs = haystack_type == SQLITE_BLOB && needle_type == SQLITE_BLOB;
  // A blob beside a text is read as text, as SQLite reads it, from a copy of each value.
  sqlite3_value* copies[2] = {nullptr, nullptr};
  sqlite3_value* values[2] = {argv[0], argv[1]};
  if (!blobs && (haystack_type == SQLITE_BLOB || needle_type == SQLITE_BLOB)) {
    for (int i = 0; i < 2; ++i) values[i] = copies[i] = sqlite3_value_dup(argv[i]);
  }
  auto bytes = [&](sqlite3_value* value) -> std::string_view {
    const void* data = blobs ? sqlite3_value_blob(value) : static_cast<const void*>(sqlite3_value_text(value));
    if (!data) return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_value_bytes(value))};
  };
  auto haystack = bytes(values[0]), needle = bytes(values[1]);
  // No text could be made of a value (out of memory): no answer, as SQLite gives none.
  if (!needle.empty()) {
    int position = 0;
    each_place(haystack, needle, true, [&](std::size_t at) {
      if (!blobs && at > 0 && continuation(static_cast<unsigned char>(haystack[at]))) return true;
      position = 1;
      for (std::size_t i = 1; i <= at; ++i)
        if (blobs || !continuation(static_cast<unsigned char>(haystack[i]))) ++position;
      return false;
    });
    sqlite3_result_int(context, position);
  }
  sqlite3_value_free(copies[0]);
  sqlite3_value_free(copies[1]);
}

// replace(X, Y, Z): every Y in X, left to right and not overlapping, made Z, byte by byte as SQLite's.
void replace(sqlite3_context* context, int, sqlite3_value** argv) {
  auto text = sqlite3_value_text(argv[0]);
  if (!text) return;
  std::string_view subject(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  auto pattern_text = sqlite3_value_text(argv[1]);
  if (!pattern_text) return;
  if (pattern_text[0] == 0) return sqlite3_result_value(context, argv[0]);
  std::string_view pattern(reinterpret_cast<const char*>(pattern_text),
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
  auto replacement_text = sqlite3_value_text(argv[2]);
  if (!replacement_text) return;
  std::string_view replacement(reinterpret_cast<const char*>(replacement_text),
                               static_cast<std::size_t>(sqlite3_value_bytes(argv[2])));
  const auto limit =
      static_cast<std::size_t>(sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1));
  std::string out;
  out.reserve(subject.size());
  std::size_t copied = 0;
  bool too_big = false;
  each_place(subject, pattern, false, [&](std::size_t at) {
    out.append(subject, copied, at - copied).append(replacement);
    copied = at + pattern.size();
    too_big = out.size() + (subject.size() - copied) > limit;
    return !too_big;
  });
  if (too_big) return sqlite3_result_error_toobig(context);
  out.append(subject, copied);
  // Copied into SQLite's own memory, which the query's budget counts.
  sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

void use_linear_find(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "instr", 2, kFlags, nullptr, instr, nullptr, nullptr);
  sqlite3_create_function(db, "replace", 3, kFlags, nullptr, replace, nullptr, nullptr);
}

}  // namespace zelvo::sql
