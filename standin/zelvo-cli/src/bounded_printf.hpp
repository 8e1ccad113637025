#pragma once
struct sqlite3;

// printf() and format() pad to any width and repeat a %c any number of times, and SQLite's own loop
// for the latter runs on for seconds after the value has grown past the length limit. These replace
// them on one connection with versions that refuse a width or precision past `max_width` at once and
// otherwise answer exactly as SQLite's do (they hand the call to SQLite's own printf on a private
// in-memory connection).
namespace zelvo::sql {

void use_bounded_printf(sqlite3* db, int max_width);

}  // namespace zelvo::sql
