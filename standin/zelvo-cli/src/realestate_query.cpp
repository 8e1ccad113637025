#include "realestate_query.hpp"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "http_types.hpp"
#include "sqlite_db.hpp"
#include "utf8.hpp"

namespace zelvo::realestate {
namespace {

// Functions a reading query has no use for and that reach past the data: loading code, the FTS3
// tokenizer registry (with one argument it gives away a library address, with two it registers a
// pointer), the FTS5 programming interface, the R*Tree helpers that decode raw node blobs, and
// writing to the library's log.
constexpr std::array kDeniedFunctions = {"load_extension", "fts3_tokenizer", "fts5",      "rtreenode",
                                         "rtreedepth",     "rtreecheck",     "sqlite_log"};

// Queries still running, those given up at their deadline included: each holds a thread until SQLite
// comes back from the function call it is in.
constexpr int kMaxRunning = 4;
std::atomic<int> running_queries{0};

struct Authorizer {
  std::string denied_function;
};

int authorize(void* data, int action, const char*, const char* function, const char*, const char*) {
  switch (action) {
    case SQLITE_FUNCTION:
      for (const char* denied : kDeniedFunctions) {
        if (function && sqlite3_stricmp(function, denied) == 0) {
          static_cast<Authorizer*>(data)->denied_function = function;
          return SQLITE_DENY;
        }
      }
      return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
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

// SQLite's progress handler: a non-zero answer stops the statement.
int stop_when_given_up(void* given_up) { return static_cast<std::atomic<bool>*>(given_up)->load() ? 1 : 0; }

// Prepares and steps the statement on a connection fenced as the header says, stopping at the next
// step once `given_up` is set.
json execute(sqlite3* handle, const std::string& sql_text, std::size_t row_limit, std::atomic<bool>& given_up) {
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 1 << 20);
  sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 100000);
  sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
  Authorizer authorizer;
  sqlite3_set_authorizer(handle, authorize, &authorizer);
  sqlite3_progress_handler(handle, 1000, stop_when_given_up, &given_up);

  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(handle, sql_text.c_str(), static_cast<int>(sql_text.size()), &raw, &tail);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  if (rc != SQLITE_OK) {
    if (!authorizer.denied_function.empty())
      throw bad_request("The function " + authorizer.denied_function + "() cannot be used in these queries.");
    if (rc == SQLITE_AUTH) throw bad_request("Only reading queries (SELECT) may run here; this one would do more.");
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
    if (rc != SQLITE_ROW) throw bad_request(std::string("The query failed: ") + sqlite3_errmsg(handle));
    if (rows.size() == row_limit) {
      truncated = true;
      break;
    }
    json row = json::array();
    for (int c = 0; c < count; ++c) row.push_back(column_value(stmt.get(), c));
    rows.push_back(std::move(row));
  }
  return {{"columns", columns}, {"rows", rows}, {"rowCount", rows.size()}, {"truncated", truncated}};
}

// What the caller and the query's thread share. The caller may leave at the deadline; the thread
// then finishes alone and the last of the two frees this.
struct QueryRun {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> given_up = false;
  json answer;
  std::exception_ptr failure;
};

void run_query(QueryRun& run, const std::string& db_path, const std::string& sql_text, std::size_t row_limit) {
  json answer;
  std::exception_ptr failure;
  try {
    sql::Db db(db_path, true);
    answer = execute(db.handle(), sql_text, row_limit, run.given_up);
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard lock(run.mutex);
  run.answer = std::move(answer);
  run.failure = failure;
  run.done = true;
  run.finished.notify_all();
}

}  // namespace

// SQLite can stop a statement only between its steps, so a single slow function call (a LIKE of a
// 1 MiB value takes a minute) runs past any progress handler or sqlite3_interrupt. The statement
// therefore runs on a thread of its own: at the deadline the caller gives up on it and answers at
// once, and the thread's progress handler stops the statement as soon as SQLite comes back.
json run_read_only_query(const std::string& db_path, const std::string& sql_text, const QueryLimits& limits) {
  if (sql_text.find_first_not_of(" \t\r\n;") == std::string::npos)
    throw bad_request("Send the SQL statement to run in \"sql\".");
  if (running_queries.fetch_add(1) >= kMaxRunning) {
    running_queries.fetch_sub(1);
    throw ApiError(503, "UnknownError",
                   "Earlier queries that ran too long are still being stopped. Try again shortly.");
  }
  auto run = std::make_shared<QueryRun>();
  try {
    std::thread([run, db_path, sql_text, rows = limits.rows] {
      run_query(*run, db_path, sql_text, rows);
      running_queries.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    running_queries.fetch_sub(1);
    throw ApiError(503, "UnknownError", "The server cannot start another query now. Try again shortly.");
  }

  std::unique_lock lock(run->mutex);
  if (!run->finished.wait_for(lock, limits.time, [&] { return run->done; })) {
    run->given_up = true;
    throw bad_request("The query was stopped: it ran longer than " + std::to_string(limits.time.count()) + " ms.");
  }
  if (run->failure) std::rethrow_exception(run->failure);
  return std::move(run->answer);
}

}  // namespace zelvo::realestate
