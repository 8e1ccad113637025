#pragma once
#include <atomic>

struct sqlite3;

// SQLite looks for an interrupt only between the steps of a statement, and one row can call LIKE or
// GLOB hundreds of times, each call costing the value's length times the pattern's: a query given up
// at its deadline went on for minutes inside a single row. These replace like() and glob() on one
// connection with versions of the same meaning that end the statement (with an error) once `stop` is
// set, however long the call. `stop` must outlive the connection.
namespace zelvo::sql {

void use_stoppable_like(sqlite3* db, const std::atomic<bool>& stop);

}  // namespace zelvo::sql
