#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// A small owner of one SQLite connection with statements prepared once from fixed SQL text.
// Values are only ever bound, never written into the text.
namespace zelvo::sql {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt);
  Statement& bind(int index, const Value& value);
  Statement& bind(int index, std::int64_t value) { return bind(index, Value(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, Value(value)); }
  Statement& bind(int index, const char* value) { return bind(index, Value(std::string(value))); }
  Statement& bind_null(int index) { return bind(index, Value()); }
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, Value(*value)) : bind_null(index);
  }
  // True while a row is available.
  bool step();
  std::int64_t integer(int column);
  double real(int column);
  std::string text(int column);
  bool is_null(int column);
  sqlite3_stmt* raw() { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class Db {
 public:
  // Opens (creating) the file; `read_only` opens an existing file for reading only.
  explicit Db(const std::string& path, bool read_only = false);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const char* sql);
  // A statement prepared from fixed text; cached by the text's address and reset for each use.
  Statement prepare(const char* sql);
  // Runs `work` in one transaction; a throw rolls it back.
  void transaction(const std::function<void()>& work);
  std::int64_t last_insert_id();
  int changes();
  sqlite3* handle() { return db_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
  int depth_ = 0;
};

// Throws std::runtime_error with the connection's message unless rc is OK, ROW or DONE.
void check(int rc, sqlite3* db, const char* what);

}  // namespace zelvo::sql
