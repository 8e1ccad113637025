#include "store.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace zelvo {
namespace {

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

}  // namespace

// A prepared statement reset before each use, with bound text values.
class Store::Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement& bind(const std::string& value) {
    check(sqlite3_bind_text(stmt_, ++index_, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT), db_,
          "bind");
    return *this;
  }
  bool step() {
    int rc = sqlite3_step(stmt_);
    check(rc, db_, "step");
    return rc == SQLITE_ROW;
  }
  std::string text(int column) {
    auto p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int index_ = 0;
};

Store::Store(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("Cannot open the data file " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL with NORMAL sync keeps every committed write across a process stop; only a power loss may lose the last ones.
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec(
      "CREATE TABLE IF NOT EXISTS session (id TEXT PRIMARY KEY, directory TEXT NOT NULL, parent_id TEXT, data TEXT NOT "
      "NULL)");
  exec("CREATE INDEX IF NOT EXISTS session_directory ON session(directory)");
  exec("CREATE TABLE IF NOT EXISTS message (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, data TEXT NOT NULL)");
  exec("CREATE INDEX IF NOT EXISTS message_session ON message(session_id)");
  exec(
      "CREATE TABLE IF NOT EXISTS part (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, session_id TEXT NOT NULL, data "
      "TEXT NOT NULL)");
  exec("CREATE INDEX IF NOT EXISTS part_message ON part(message_id)");
  exec("CREATE TABLE IF NOT EXISTS todo (session_id TEXT PRIMARY KEY, data TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS diff (session_id TEXT PRIMARY KEY, data TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS project (id TEXT PRIMARY KEY, data TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS setting (key TEXT PRIMARY KEY, data TEXT NOT NULL)");
}

Store::~Store() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Store::exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }

Store::Statement Store::prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), db_, sql);
    it = statements_.emplace(sql, stmt).first;
  }
  return Statement(db_, it->second);
}

std::vector<json> Store::json_rows(Statement statement) {
  std::vector<json> out;
  while (statement.step()) out.push_back(json::parse(statement.text(0)));
  return out;
}

void Store::transaction(const std::function<void()>& work) {
  std::lock_guard lock(mutex_);
  if (depth_++ == 0) exec("BEGIN IMMEDIATE");
  try {
    work();
  } catch (...) {
    if (--depth_ == 0) exec("ROLLBACK");
    throw;
  }
  if (--depth_ == 0) exec("COMMIT");
}

void Store::put_session(const json& session, const std::string& directory) {
  std::lock_guard lock(mutex_);
  prepare(
      "INSERT INTO session (id, directory, parent_id, data) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET data = excluded.data")
      .bind(session.at("id").get<std::string>())
      .bind(directory)
      .bind(session.value("parentID", std::string()))
      .bind(session.dump())
      .step();
}

std::optional<json> Store::session(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM session WHERE id = ?").bind(id));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<std::string> Store::session_directory(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto statement = prepare("SELECT directory FROM session WHERE id = ?").bind(id);
  if (!statement.step()) return std::nullopt;
  return statement.text(0);
}

std::vector<json> Store::sessions(const std::string& directory) {
  std::lock_guard lock(mutex_);
  return json_rows(prepare("SELECT data FROM session WHERE directory = ? ORDER BY id").bind(directory));
}

std::vector<json> Store::children(const std::string& parent_id) {
  std::lock_guard lock(mutex_);
  return json_rows(prepare("SELECT data FROM session WHERE parent_id = ? ORDER BY id").bind(parent_id));
}

void Store::delete_session(const std::string& id) {
  transaction([&] {
    prepare("DELETE FROM part WHERE session_id = ?").bind(id).step();
    prepare("DELETE FROM message WHERE session_id = ?").bind(id).step();
    prepare("DELETE FROM todo WHERE session_id = ?").bind(id).step();
    prepare("DELETE FROM diff WHERE session_id = ?").bind(id).step();
    prepare("DELETE FROM session WHERE id = ?").bind(id).step();
  });
}

void Store::put_message(const json& info) {
  std::lock_guard lock(mutex_);
  prepare(
      "INSERT INTO message (id, session_id, data) VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET data = excluded.data")
      .bind(info.at("id").get<std::string>())
      .bind(info.at("sessionID").get<std::string>())
      .bind(info.dump())
      .step();
}

std::optional<json> Store::message(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM message WHERE id = ?").bind(id));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<json> Store::messages(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  return json_rows(prepare("SELECT data FROM message WHERE session_id = ? ORDER BY id").bind(session_id));
}

std::vector<json> Store::unfinished_replies() {
  std::lock_guard lock(mutex_);
  return json_rows(
      prepare("SELECT data FROM message WHERE json_extract(data, '$.role') = 'assistant' "
              "AND json_extract(data, '$.time.completed') IS NULL ORDER BY id"));
}

void Store::remove_message(const std::string& id) {
  transaction([&] {
    prepare("DELETE FROM part WHERE message_id = ?").bind(id).step();
    prepare("DELETE FROM message WHERE id = ?").bind(id).step();
  });
}

void Store::put_part(const json& part) {
  std::lock_guard lock(mutex_);
  prepare(
      "INSERT INTO part (id, message_id, session_id, data) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET data = excluded.data")
      .bind(part.at("id").get<std::string>())
      .bind(part.at("messageID").get<std::string>())
      .bind(part.at("sessionID").get<std::string>())
      .bind(part.dump())
      .step();
}

std::vector<json> Store::parts(const std::string& message_id) {
  std::lock_guard lock(mutex_);
  return json_rows(prepare("SELECT data FROM part WHERE message_id = ? ORDER BY id").bind(message_id));
}

void Store::remove_part(const std::string& id) {
  std::lock_guard lock(mutex_);
  prepare("DELETE FROM part WHERE id = ?").bind(id).step();
}

void Store::put_todos(const std::string& session_id, const json& todos) {
  std::lock_guard lock(mutex_);
  prepare(
      "INSERT INTO todo (session_id, data) VALUES (?, ?) ON CONFLICT(session_id) DO UPDATE SET data = excluded.data")
      .bind(session_id)
      .bind(todos.dump())
      .step();
}

json Store::todos(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM todo WHERE session_id = ?").bind(session_id));
  return rows.empty() ? json::array() : rows.front();
}

void Store::put_diff(const std::string& session_id, const json& diff) {
  std::lock_guard lock(mutex_);
  prepare(
      "INSERT INTO diff (session_id, data) VALUES (?, ?) ON CONFLICT(session_id) DO UPDATE SET data = excluded.data")
      .bind(session_id)
      .bind(diff.dump())
      .step();
}

json Store::diff(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM diff WHERE session_id = ?").bind(session_id));
  return rows.empty() ? json::array() : rows.front();
}

void Store::put_project(const json& project) {
  std::lock_guard lock(mutex_);
  prepare("INSERT INTO project (id, data) VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET data = excluded.data")
      .bind(project.at("id").get<std::string>())
      .bind(project.dump())
      .step();
}

std::optional<json> Store::project(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM project WHERE id = ?").bind(id));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<json> Store::projects() {
  std::lock_guard lock(mutex_);
  return json_rows(prepare("SELECT data FROM project ORDER BY id"));
}

void Store::put_setting(const std::string& key, const json& value) {
  std::lock_guard lock(mutex_);
  prepare("INSERT INTO setting (key, data) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET data = excluded.data")
      .bind(key)
      .bind(value.dump())
      .step();
}

std::optional<json> Store::setting(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto rows = json_rows(prepare("SELECT data FROM setting WHERE key = ?").bind(key));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

}  // namespace zelvo
