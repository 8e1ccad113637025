#include "bounded_printf.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zelvo::sql {
namespace {

// The largest width or precision in a format that can make its answer longer, read as SQLite's printf
// reads a format: flags, a width (digits or "*", which takes the next argument), a precision (".",
// digits or "*") and "l" or "ll", then the conversion. A precision of a text conversion only cuts the
// text, so it does not count.
std::int64_t widest_of(const unsigned char* format, int argc, sqlite3_value** argv) {
  int next = 1;
  auto argument = [&]() -> int { return next < argc ? static_cast<int>(sqlite3_value_int64(argv[next++])) : 0; };
  constexpr std::string_view kTakesOne = "dsgzqQwcouxXfeEGirp";  // the conversions that take an argument
  constexpr std::string_view kTexts = "szqQw";
  std::int64_t widest = 0;
  for (const unsigned char* p = format; *p; ++p) {
    if (*p != '%') continue;
    unsigned char c = *++p;
    if (c == 0) break;
    std::int64_t width = 0, precision = -1;
    for (bool done = false; !done;) {
      switch (c) {
        case '-':
        case '+':
        case ' ':
        case '#':
        case '!':
        case '0':
        case ',':
          break;
        case 'l':
          c = *++p;
          if (c == 'l') c = *++p;
          done = true;
          break;
        case '*': {
          std::int64_t value = argument();
          width = value < 0 ? -value : value;
          if (p[1] != '.' && p[1] != 'l') {
            c = *++p;
            done = true;
          }
          break;
        }
        case '.': {
          c = *++p;
          if (c == '*') {
            std::int64_t value = argument();
            precision = value < 0 ? -value : value;
            c = *++p;
          } else {
            std::uint64_t digits = 0;
            for (; c >= '0' && c <= '9'; c = *++p) digits = std::min<std::uint64_t>(digits * 10 + (c - '0'), 1u << 31);
            precision = static_cast<std::int64_t>(digits);
          }
          if (c == 'l') {
            --p;
          } else {
            done = true;
          }
          break;
        }
        default:
          if (c >= '1' && c <= '9') {
            std::uint64_t digits = c - '0';
            for (c = *++p; c >= '0' && c <= '9'; c = *++p)
              digits = std::min<std::uint64_t>(digits * 10 + (c - '0'), 1u << 31);
            width = static_cast<std::int64_t>(digits);
            if (c != '.' && c != 'l') {
              done = true;
            } else {
              --p;
            }
          } else {
            done = true;
          }
          break;
      }
      if (!done) {
        c = *++p;
        if (c == 0) done = true;
      }
    }
    if (c == 0) break;
    if (c == '%' || c == 'n') continue;
    if (kTakesOne.find(static_cast<char>(c)) == std::string_view::npos) break;  // SQLite stops here too
    widest = std::max(widest, width);
    if (kTexts.find(static_cast<char>(c)) == std::string_view::npos) widest = std::max(widest, precision);
    argument();
  }
  return widest;
}

// The private connection that runs SQLite's own printf, one statement per count of arguments. It is
// opened on the query's thread at the first call, so its memory counts against the query's budget.
struct Printf {
  int max_width = 0;
  sqlite3* own = nullptr;
  std::map<int, sqlite3_stmt*> statements;

  ~Printf() {
    for (auto& [argc, statement] : statements) sqlite3_finalize(statement);
    if (own) sqlite3_close(own);
  }

  sqlite3_stmt* statement(sqlite3* caller, int argc) {
    if (!own) {
      if (sqlite3_open_v2(":memory:", &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return nullptr;
      sqlite3_limit(own, SQLITE_LIMIT_LENGTH, sqlite3_limit(caller, SQLITE_LIMIT_LENGTH, -1));
    }
    auto& found = statements[argc];
    if (!found) {
      std::string sql = "SELECT printf(";
      for (int i = 1; i <= argc; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
      sql += ")";
      if (sqlite3_prepare_v2(own, sql.c_str(), -1, &found, nullptr) != SQLITE_OK) found = nullptr;
    }
    return found;
  }
};

void bounded_printf(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto& state = **static_cast<std::shared_ptr<Printf>*>(sqlite3_user_data(context));
  if (argc == 0) return;
  if (auto format = sqlite3_value_text(argv[0]); format && widest_of(format, argc, argv) > state.max_width) {
    auto sentence = "a width or precision in printf() or format() may be at most " + std::to_string(state.max_width) +
                    " here; use a smaller one";
    sqlite3_result_error(context, sentence.c_str(), -1);
    return;
  }
  auto* statement = state.statement(sqlite3_context_db_handle(context), argc);
  if (!statement) return sqlite3_result_error_nomem(context);
  for (int i = 0; i < argc; ++i) sqlite3_bind_value(statement, i + 1, argv[i]);
  switch (int rc = sqlite3_step(statement)) {
    case SQLITE_ROW:
      sqlite3_result_value(context, sqlite3_column_value(statement, 0));
      break;
    case SQLITE_TOOBIG:
      sqlite3_result_error_toobig(context);
      break;
    case SQLITE_NOMEM:
      sqlite3_result_error_nomem(context);
      break;
    default:
      sqlite3_result_error(context, sqlite3_errmsg(state.own), -1);
      sqlite3_result_error_code(context, rc);
      break;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

}  // namespace

void use_bounded_printf(sqlite3* db, int max_width) {
  auto state = std::make_shared<Printf>();
  state->max_width = max_width;
  // One state for both names; each registration holds it until the connection closes.
  for (const char* name : {"printf", "format"}) {
    sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new std::shared_ptr<Printf>(state),
                               bounded_printf, nullptr, nullptr,
                               [](void* held) { delete static_cast<std::shared_ptr<Printf>*>(held); });
  }
}

}  // namespace zelvo::sql
