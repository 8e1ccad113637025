#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

// Runs one SQL statement that the caller wrote against a working directory's real-estate data.
// Running it is the operation's job, so it is fenced instead: a connection opened read-only, one
// statement at a time, only reads (an authorizer refuses everything else, ATTACH, PRAGMA and the
// functions that reach past the data included), values no longer than 256 KiB, LIKE patterns no
// longer than 1000 bytes, 16 MiB of SQLite's memory, and a limit on the rows returned, on the answer's
// size and on time: the caller has its answer at the deadline, whatever SQLite is doing.
namespace zelvo::realestate {

using json = nlohmann::json;

struct QueryLimits {
  std::chrono::milliseconds time{1000};
  std::size_t rows = 1000;
};

// {"columns": [...], "rows": [[...], ...], "rowCount", "truncated"}. Refusals and failures of the
// statement are ApiError 400 with the reason (naming the limit reached); 503 while four queries given
// up at their deadline are still ending.
json run_read_only_query(const std::string& db_path, const std::string& sql, const QueryLimits& limits = {});

}  // namespace zelvo::realestate
