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

#include "bounded_printf.hpp"
#include "http_types.hpp"
#include "linear_find.hpp"
#include "linear_trim.hpp"
#include "sqlite_db.hpp"
#include "sqlite_memory.hpp"
#include "stoppable_like.hpp"
#include "utf8.hpp"

namespace zelvo::realestate {
namespace {

// Functions a reading query has no use for and that reach past the data: loading code, the FTS3
// tokenizer registry (with one argument it gives away a library address, with two it registers a
// pointer), the FTS5 programming interface, the R*Tree helpers that decode raw node blobs, and
// writing to the library's log.
constexpr std::array kDeniedFunctions = {"load_extension", "fts3_tokenizer", "fts5",      "rtreenode",
                                         "rtreedepth",     "rtreecheck",     "sqlite_log"};

// Queries given up at their deadline whose thread still runs: each holds a thread until SQLite comes
// back from the function call it is in. Queries that are answered in time never count here.
constexpr int kMaxGivenUp = 4;
std::atomic<int> given_up_running{0};

// What one query may use. The value length and the LIKE pattern length bound the longest single
// function call (a LIKE costs their product), and LIKE and GLOB also end once the query is given up,
// so that a query given up at its deadline ends within a second or two, however many such calls one
// row makes; the memory bounds SQLite's own work, and the answer's size what the server then holds
// and sends.
constexpr int kValueBytes = 256 << 10;
constexpr int kLikePatternBytes = 1000;
constexpr std::int64_t kMemoryBytes = 16 << 20;
constexpr std::size_t kAnswerBytes = 4 << 20;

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

// The sentence for a statement that failed, naming the limit it reached where it reached one.
std::string failure_sentence(sqlite3* handle, int rc, const sql::ThreadBudget& budget) {
  if (rc == SQLITE_NOMEM || budget.exceeded())
    return "The query needed more than the " + std::to_string(kMemoryBytes >> 20) +
           " MiB of memory a query may use. Select fewer or shorter values, or fewer rows at once.";
  if (rc == SQLITE_TOOBIG)
    return "The query made a value longer than the " + std::to_string(kValueBytes >> 10) +
           " KiB a value may have here. Select a shorter part of it, for example with substr().";
  std::string message = sqlite3_errmsg(handle);
  if (message.find("LIKE or GLOB pattern too complex") != std::string::npos)
    return "A LIKE or GLOB pattern may be at most " + std::to_string(kLikePatternBytes) +
           " bytes long here. Use a shorter pattern.";
  return "The query failed: " + message;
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

// About what a value adds to the answer's JSON text, as it is sent: a control character takes six
// bytes there ("\u0001"), a quote or a backslash two.
std::size_t answer_bytes(const json& value) {
  if (!value.is_string()) return 24;
  std::size_t bytes = 4;
  for (unsigned char c : value.get_ref<const std::string&>()) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      bytes += 2;
    } else {
      bytes += c < 0x20 ? 6 : 1;
    }
  }
  return bytes;
}

// Prepares and steps the statement on a connection fenced as the header says, stopping at the next
// step once `given_up` is set. Runs on the query's own thread, which `budget` bounds.
json execute(sqlite3* handle, const std::string& sql_text, std::size_t row_limit, std::atomic<bool>& given_up,
             const sql::ThreadBudget& budget) {
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kValueBytes);
  sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 100000);
  sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePatternBytes);
  sql::use_linear_trim(handle);
  sql::use_linear_find(handle);
  sql::use_stoppable_like(handle, given_up);
  sql::use_bounded_printf(handle, kValueBytes);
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
    if (rc == SQLITE_NOMEM || rc == SQLITE_TOOBIG) throw bad_request(failure_sentence(handle, rc, budget));
    throw bad_request(std::string("The query is not valid SQL: ") + sqlite3_errmsg(handle));
  }
  if (!stmt) throw bad_request("Send the SQL statement to run in \"sql\".");
  if (!only_blank_or_comments(tail)) throw bad_request("Send one statement at a time.");
  if (!sqlite3_stmt_readonly(stmt.get()))
    throw bad_request("Only reading queries (SELECT) may run here; this one would change data.");

  json columns = json::array();
  int count = sqlite3_column_count(stmt.get());
  std::size_t size = 0;
  for (int c = 0; c < count; ++c) {
    columns.push_back(sqlite3_column_name(stmt.get(), c) ? sqlite3_column_name(stmt.get(), c) : "");
    size += answer_bytes(columns.back());
  }
  json rows = json::array();
  bool truncated = false;
  while (true) {
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw bad_request(failure_sentence(handle, rc, budget));
    if (rows.size() == row_limit) {
      truncated = true;
      break;
    }
    json row = json::array();
    for (int c = 0; c < count; ++c) {
      row.push_back(column_value(stmt.get(), c));
      size += answer_bytes(row.back());
      if (size > kAnswerBytes)
        throw bad_request("The answer would be larger than the " + std::to_string(kAnswerBytes >> 20) +
                          " MiB an answer may have. Select fewer rows or columns, or shorter values (substr()).");
    }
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
  {
    sql::ThreadBudget budget(kMemoryBytes);
    try {
      sql::Db db(db_path, true);
      answer = execute(db.handle(), sql_text, row_limit, run.given_up, budget);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Under the caller's lock: either the caller is still waiting and hears of the end, or it has given
  // up and counted this query among the given-up ones, which this one then leaves.
  std::lock_guard lock(run.mutex);
  run.answer = std::move(answer);
  run.failure = failure;
  run.done = true;
  if (run.given_up) given_up_running.fetch_sub(1);
  run.finished.notify_all();
}

}  // namespace

// SQLite can stop a statement only between its steps, so the function calls of one row run past any
// progress handler or sqlite3_interrupt. The statement therefore runs on a thread of its own: at the
// deadline the caller gives up on it and answers at once, and the thread's progress handler (or our
// own LIKE and GLOB, inside a row) stops the statement as soon as it next looks.
json run_read_only_query(const std::string& db_path, const std::string& sql_text, const QueryLimits& limits) {
  if (sql_text.find_first_not_of(" \t\r\n;") == std::string::npos)
    throw bad_request("Send the SQL statement to run in \"sql\".");
  if (given_up_running.load() >= kMaxGivenUp) {
    throw ApiError(503, "UnknownError",
                   "Earlier queries that ran too long are still being stopped. Try again shortly.");
  }
  auto run = std::make_shared<QueryRun>();
  try {
    std::thread([run, db_path, sql_text, rows = limits.rows] { run_query(*run, db_path, sql_text, rows); }).detach();
  } catch (const std::system_error&) {
    throw ApiError(503, "UnknownError", "The server cannot start another query now. Try again shortly.");
  }

  std::unique_lock lock(run->mutex);
  if (!run->finished.wait_for(lock, limits.time, [&] { return run->done; })) {
    run->given_up = true;
    given_up_running.fetch_add(1);
    throw bad_request("The query was stopped: it ran longer than " + std::to_string(limits.time.count()) + " ms.");
  }
  if (run->failure) std::rethrow_exception(run->failure);
  return std::move(run->answer);
}

}  // namespace zelvo::realestate
