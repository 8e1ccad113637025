#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

// Runs one SQL statement that the caller wrote against a working directory's real-estate data.
// Running it is the operation's job, so it is fenced instead: a connection opened read-only, one
// statement at a time, only reads (an authorizer refuses everything else, ATTACH and PRAGMA
// included), values no longer than 1 MiB, and a limit on time and on the rows returned.
namespace zelvo::realestate {

using json = nlohmann::json;

struct QueryLimits {
  std::chrono::milliseconds time{1000};
  std::size_t rows = 1000;
};

// {"columns": [...], "rows": [[...], ...], "rowCount", "truncated"}. Refusals and failures of the
// statement are ApiError 400 with the reason.
json run_read_only_query(const std::string& db_path, const std::string& sql, const QueryLimits& limits = {});

}  // namespace zelvo::realestate
