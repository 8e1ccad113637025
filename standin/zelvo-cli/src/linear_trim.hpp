#pragma once
struct sqlite3;

// SQLite's trim(X, Y), ltrim(X, Y) and rtrim(X, Y) compare every character of X with every character of
// Y, so one call over two long values runs for minutes, past any deadline of a caller's query. These
// replace them on one connection with versions whose time grows with X and Y added, not multiplied.
namespace zelvo::sql {

void use_linear_trim(sqlite3* db);

}  // namespace zelvo::sql
