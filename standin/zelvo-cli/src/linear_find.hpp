#pragma once
struct sqlite3;

// SQLite's instr(X, Y) and replace(X, Y, Z) compare Y at every place in X, so one call over two long
// values (Y half as long as X) runs for seconds, and one row can make hundreds of such calls. These
// replace them on one connection with versions of the same answers whose time grows with X and Y added,
// not multiplied.
namespace zelvo::sql {

void use_linear_find(sqlite3* db);

}  // namespace zelvo::sql
