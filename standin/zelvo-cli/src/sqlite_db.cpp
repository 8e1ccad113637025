/*
 * Runs SQL on one SQLite connection and turns error codes into exceptions. Db owns the connection
 * and its cached prepared statements; a Statement only borrows one, so it must not outlive its Db,
 * and preparing the same text again resets the one handed out before. The connection is opened
 * without SQLite's own mutex, so two threads must not use it at once.
 */
#include "sqlite_db.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace zelvo::sql {

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
  // A reset keeps old bindings, so they are cleared separately; a parameter left unbound then
  // reads as NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else {
    const auto& s = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the value may be a temporary from a bind
    // overload.
    rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  check(rc, db_, "bind");
  return *this;
}

// False means the statement has finished; a failure throws instead.
bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  check(rc, db_, "step");
  return rc == SQLITE_ROW;
}

std::int64_t Statement::integer(int column) { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) { return sqlite3_column_double(stmt_, column); }
bool Statement::is_null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// The byte count is read after the text conversion it depends on, and keeps embedded zero bytes.
// NULL comes back as an empty string, which is_null() can tell apart.
std::string Statement::text(int column) {
  auto p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p),
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

Db::Db(const std::string& path, bool read_only) : path_(path) {
  if (!read_only) std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle. It is closed here, after its message is copied,
    // because the destructor does not run when a constructor throws.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("Cannot open the data file " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
}

Db::~Db() {
  // Statements go first, as sqlite3_close refuses a connection that still has any.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Db::exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }

Statement Db::prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), db_, sql);
    it = statements_.emplace(sql, stmt).first;
  }
  return Statement(db_, it->second);
}

// Only the outermost call issues SQL: a nested call moves depth_ from 1 to 2 and back. If it
// throws, the outer call rolls everything back, provided the exception reaches it. IMMEDIATE takes
// the write lock at the start rather than at the first write.
void Db::transaction(const std::function<void()>& work) {
  if (depth_++ == 0) exec("BEGIN IMMEDIATE");
  try {
    work();
  } catch (...) {
    if (--depth_ == 0) exec("ROLLBACK");
    throw;
  }
  if (--depth_ == 0) exec("COMMIT");
}

std::int64_t Db::last_insert_id() { return sqlite3_last_insert_rowid(db_); }
int Db::changes() { return sqlite3_changes(db_); }

}  // namespace zelvo::sql
