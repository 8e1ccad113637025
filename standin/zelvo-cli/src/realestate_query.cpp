#include "realestate_query.hpp"

#include <sqlite3.h>

#include <cctype>
#include <memory>

#include "http_types.hpp"
#include "sqlite_db.hpp"
#include "utf8.hpp"

namespace zelvo::realestate {
namespace {

int authorize(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

struct Clock {
  std::chrono::steady_clock::time_point deadline;
  bool expired = false;
};

int progress(void* data) {
  auto* clock = static_cast<Clock*>(data);
  if (std::chrono::steady_clock::now() < clock->deadline) return 0;
  clock->expired = true;
  return 1;
}

bool only_blank_or_comments(const char* tail) {
  std::string_view rest(tail ? tail : "");
  while (!rest.empty()) {
    if (std::isspace(static_cast<unsigned char>(rest.front())) || rest.front() == ';') {
      rest.remove_prefix(1);
    } else if (rest.substr(0, 2) == "--") {
      auto end = rest.find('\n');
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    } else if (rest.substr(0, 2) == "/*") {
      auto end = rest.find("*/", 2);
      if (end == std::string_view::npos) return true;
      rest.remove_prefix(end + 2);
    } else {
      return false;
    }
  }
  return true;
}

json column_value(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt, column);
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_BLOB:
      return "(" + std::to_string(sqlite3_column_bytes(stmt, column)) + " bytes)";
    default: {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // A cast blob can hold bytes that are not UTF-8; the answer must stay valid JSON.
      Utf8Carry carry;
      auto value =
          carry.feed(std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
      return value + carry.flush();
    }
  }
}

}  // namespace

json run_read_only_query(const std::string& db_path, const std::string& sql_text, const QueryLimits& limits) {
  if (sql_text.find_first_not_of(" \t\r\n;") == std::string::npos)
    throw bad_request("Send the SQL statement to run in \"sql\".");
  sql::Db db(db_path, true);
  auto* handle = db.handle();
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 1 << 20);
  sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 100000);
  sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(handle, authorize, nullptr);
  Clock clock{std::chrono::steady_clock::now() + limits.time};
  sqlite3_progress_handler(handle, 1000, progress, &clock);

  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(handle, sql_text.c_str(), static_cast<int>(sql_text.size()), &raw, &tail);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  if (rc != SQLITE_OK) {
    if (rc == SQLITE_AUTH) throw bad_request("Only reading queries (SELECT) may run here; this one would do more.");
    if (clock.expired)
      throw bad_request("The query was stopped: it ran longer than " + std::to_string(limits.time.count()) + " ms.");
    throw bad_request(std::string("The query is not valid SQL: ") + sqlite3_errmsg(handle));
  }
  if (!stmt) throw bad_request("Send the SQL statement to run in \"sql\".");
  if (!only_blank_or_comments(tail)) throw bad_request("Send one statement at a time.");
  if (!sqlite3_stmt_readonly(stmt.get()))
    throw bad_request("Only reading queries (SELECT) may run here; this one would change data.");

  json columns = json::array();
  int count = sqlite3_column_count(stmt.get());
  for (int c = 0; c < count; ++c)
    columns.push_back(sqlite3_column_name(stmt.get(), c) ? sqlite3_column_name(stmt.get(), c) : "");
  json rows = json::array();
  bool truncated = false;
  while (true) {
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      if (clock.expired)
        throw bad_request("The query was stopped: it ran longer than " + std::to_string(limits.time.count()) + " ms.");
      throw bad_request(std::string("The query failed: ") + sqlite3_errmsg(handle));
    }
    if (rows.size() == limits.rows) {
      truncated = true;
      break;
    }
    json row = json::array();
    for (int c = 0; c < count; ++c) row.push_back(column_value(stmt.get(), c));
    rows.push_back(std::move(row));
  }
  return {{"columns", columns}, {"rows", rows}, {"rowCount", rows.size()}, {"truncated", truncated}};
}

}  // namespace zelvo::realestate
