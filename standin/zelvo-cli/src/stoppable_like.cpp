#include "stoppable_like.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "wildcard_walk.hpp"

namespace zelvo::sql {
namespace {

using Char = std::uint32_t;

// One character as SQLite's own LIKE reads it: a lead byte with every continuation byte after it,
// and U+FFFD for what cannot be a character. Reading it the same way keeps the same answers for text
// that is not UTF-8.
Char read_char(const unsigned char*& at) {
  Char c = *at++;
  if (c < 0xC0) return c;
  c = c < 0xE0 ? c & 0x1F : c < 0xF0 ? c & 0x0F : c < 0xF8 ? c & 0x07 : c < 0xFC ? c & 0x03 : c < 0xFE ? c & 0x01 : 0;
  while ((*at & 0xC0) == 0x80) c = (c << 6) + (0x3F & *at++);
  if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
  return c;
}

// The characters of a text up to its end or its first NUL, which ends it for SQLite's LIKE as well.
std::vector<Char> characters(const unsigned char* text) {
  std::vector<Char> out;
  while (*text) out.push_back(read_char(text));
  return out;
}

Char ascii_lower(Char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// A pattern compiled to tokens that each take one character, and stars: wildcard_walk decides it in at
// most the text's length times the pattern's.
struct Token {
  enum Kind { Literal, AnyOne, Star, Set, Never } kind;
  Char c = 0;
  std::uint32_t set = 0;  // index into Compiled::sets
};
struct CharSet {
  std::vector<std::pair<Char, Char>> ranges;
  bool inverted = false;
  bool contains(Char c) const {
    bool seen = false;
    for (auto [low, high] : ranges) seen = seen || (c >= low && c <= high);
    return seen != inverted;
  }
};
struct Compiled {
  std::vector<Token> tokens;
  std::vector<CharSet> sets;
  bool ignore_case = false;
};

// LIKE: "%" any run, "_" any one character, the escape character (when there is one) takes the next
// character as it is; an escape at the very end matches nothing. An escape of "%" or "_" takes that
// character's wildcard role away, as in SQLite.
Compiled compile_like(const std::vector<Char>& pattern, std::optional<Char> escape) {
  Compiled out;
  out.ignore_case = true;
  const bool percent_wild = escape != Char{'%'}, underscore_wild = escape != Char{'_'};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    Char c = pattern[i];
    if (c == '%' && percent_wild) {
      out.tokens.push_back({Token::Star});
    } else if (c == '_' && underscore_wild) {
      out.tokens.push_back({Token::AnyOne});
    } else if (escape && c == *escape) {
      if (++i == pattern.size()) {
        out.tokens.push_back({Token::Never});
        break;
      }
      out.tokens.push_back({Token::Literal, pattern[i]});
    } else {
      out.tokens.push_back({Token::Literal, c});
    }
  }
  return out;
}

// GLOB: "*", "?" and "[...]" sets ("^" first inverts, "a-z" a range, a "]" first is a member), case
// sensitive; a set without its "]" matches nothing.
Compiled compile_glob(const std::vector<Char>& pattern) {
  Compiled out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    Char c = pattern[i];
    if (c == '*') {
      out.tokens.push_back({Token::Star});
    } else if (c == '?') {
      out.tokens.push_back({Token::AnyOne});
    } else if (c == '[') {
      CharSet set;
      auto next = [&]() -> Char { return ++i < pattern.size() ? pattern[i] : 0; };
      Char c2 = next();
      if (c2 == '^') {
        set.inverted = true;
        c2 = next();
      }
      if (c2 == ']') {
        set.ranges.push_back({']', ']'});
        c2 = next();
      }
      Char prior = 0;
      while (c2 != 0 && c2 != ']') {
        Char after = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        if (c2 == '-' && after != ']' && after != 0 && prior > 0) {
          c2 = next();
          set.ranges.push_back({prior, c2});
          prior = 0;
        } else {
          set.ranges.push_back({c2, c2});
          prior = c2;
        }
        c2 = next();
      }
      if (c2 == 0) {
        out.tokens.push_back({Token::Never});
        break;
      }
      out.sets.push_back(std::move(set));
      out.tokens.push_back({Token::Set, 0, static_cast<std::uint32_t>(out.sets.size() - 1)});
    } else {
      out.tokens.push_back({Token::Literal, c});
    }
  }
  return out;
}

bool takes(const Compiled& pattern, const Token& token, Char c) {
  switch (token.kind) {
    case Token::Literal:
      return token.c == c ||
             (pattern.ignore_case && token.c < 0x80 && c < 0x80 && ascii_lower(token.c) == ascii_lower(c));
    case Token::AnyOne:
      return true;
    case Token::Set:
      return pattern.sets[token.set].contains(c);
    case Token::Star:
    case Token::Never:
      break;
  }
  return false;
}

struct Stopped {};

// The text against the pattern. Looks at `stop` every few thousand steps and leaves with Stopped once
// it is set.
bool matches(const Compiled& pattern, const std::vector<Char>& text, const std::atomic<bool>& stop) {
  std::uint32_t steps = 0;
  return wildcard_walk(
      pattern.tokens.size(), text.size(), [&](std::size_t p) { return pattern.tokens[p].kind == Token::Star; },
      [&](std::size_t p, std::size_t s) { return takes(pattern, pattern.tokens[p], text[s]); },
      [&] {
        if (++steps % 4096 == 0 && stop.load(std::memory_order_relaxed)) throw Stopped{};
      });
}

struct Kind {
  bool glob;
  const std::atomic<bool>* stop;
};

// like(pattern, text[, escape]) and glob(pattern, text), with SQLite's answers: NULL when an argument is
// NULL, no match for a blob where SQLite was built so, and its errors for a pattern past the connection's limit and an
// escape that is not one character.
void pattern_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const auto& kind = *static_cast<const Kind*>(sqlite3_user_data(context));
  // As the library this server runs on was built to answer.
  static const bool blobs_never_match = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
  if (blobs_never_match && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
    sqlite3_result_int(context, 0);
    return;
  }
  auto pattern_text = sqlite3_value_text(argv[0]);
  auto text = sqlite3_value_text(argv[1]);
  auto* db = sqlite3_context_db_handle(context);
  if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  std::optional<Char> escape;
  if (argc == 3) {
    auto escape_text = sqlite3_value_text(argv[2]);
    if (!escape_text) return;
    auto escape_chars = characters(escape_text);
    if (escape_chars.size() != 1) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = escape_chars.front();
  }
  if (!pattern_text || !text) return;
  auto pattern = characters(pattern_text);
  auto compiled = kind.glob ? compile_glob(pattern) : compile_like(pattern, escape);
  try {
    sqlite3_result_int(context, matches(compiled, characters(text), *kind.stop) ? 1 : 0);
  } catch (const Stopped&) {
    sqlite3_result_error(context, "the query was stopped", -1);
  }
}

}  // namespace

void use_stoppable_like(sqlite3* db, const std::atomic<bool>& stop) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  auto destroy = [](void* kind) { delete static_cast<Kind*>(kind); };
  for (bool glob : {false, true}) {
    const char* name = glob ? "glob" : "like";
    for (int argc : {2, 3}) {
      if (glob && argc == 3) continue;
      sqlite3_create_function_v2(db, name, argc, kFlags, new Kind{glob, &stop}, pattern_function, nullptr, nullptr,
                                 destroy);
    }
  }
}

}  // namespace zelvo::sql
