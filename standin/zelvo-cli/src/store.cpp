/*
 * Keeps every record as JSON text in one SQLite database, with a few columns beside the JSON for
 * lookups. Writers serialise a record and upsert it by its key; readers select the data column and
 * parse it back through json_rows or first_row. Calls share one connection, so public methods hold
 * the recursive mutex for as long as their statement runs. Deletes that span several tables go
 * through transaction, which takes the same mutex.
 */
#include "store.hpp"

namespace zelvo {

Store::Store(const std::string& path) : db_(path) {
  // WAL with NORMAL sync keeps every committed write across a process stop; only a power loss may lose the last ones.
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=NORMAL");
  // This runs on each open, and IF NOT EXISTS leaves a table that is already there as it is, so a
  // column added here does not reach an existing database. No foreign keys are declared, so
  // removing a session or message has to delete its dependent rows by hand.
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS session (id TEXT PRIMARY KEY, directory TEXT NOT NULL, parent_id TEXT, data TEXT NOT NULL);
    CREATE INDEX IF NOT EXISTS session_directory ON session(directory);
    CREATE TABLE IF NOT EXISTS message (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, data TEXT NOT NULL);
    CREATE INDEX IF NOT EXISTS message_session ON message(session_id);
    CREATE TABLE IF NOT EXISTS part (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, session_id TEXT NOT NULL,
                                     data TEXT NOT NULL);
    CREATE INDEX IF NOT EXISTS part_message ON part(message_id);
    CREATE TABLE IF NOT EXISTS todo (session_id TEXT PRIMARY KEY, data TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS diff (session_id TEXT PRIMARY KEY, data TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS project (id TEXT PRIMARY KEY, data TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS setting (key TEXT PRIMARY KEY, data TEXT NOT NULL);
  )sql");
}

// Takes no lock itself: the caller must hold the mutex until this returns, because the rows are
// fetched here. One row that is not valid JSON makes json::parse throw, and the whole list is lost
// with it.
std::vector<json> Store::json_rows(sql::Statement statement) {
  std::vector<json> out;
  while (statement.step()) out.push_back(json::parse(statement.text(0)));
  return out;
}

// An empty result means that no row matched. Only one row is read, which is enough because the
// callers look up by primary key. The caller holds the mutex here as well.
std::optional<json> Store::first_row(sql::Statement statement) {
  if (!statement.step()) return std::nullopt;
  return json::parse(statement.text(0));
}

// The mutex is held until the work has ended, since a statement from another thread on the shared
// connection would otherwise become part of this transaction. It is recursive so that the work can
// call other methods of this class on the same thread.
void Store::transaction(const std::function<void()>& work) {
  std::lock_guard lock(mutex_);
  db_.transaction(work);
}

// For a known id only the data column is replaced: directory and parent_id keep the values of the
// first insert, and lookups by those columns go on using them. A session without "id" throws
// before the statement runs, so nothing is written. A missing "parentID" is passed on as an empty
// string.
void Store::put_session(const json& session, const std::string& directory) {
  std::lock_guard lock(mutex_);
  db_.prepare(R"sql(
        INSERT INTO session (id, directory, parent_id, data) VALUES (?1, ?2, ?3, ?4)
        ON CONFLICT(id) DO UPDATE SET data = excluded.data
      )sql")
      .bind(1, session.at("id").get<std::string>())
      .bind(2, directory)
      .bind(3, session.value("parentID", std::string()))
      .bind(4, session.dump())
      .step();
}

std::optional<json> Store::session(const std::string& id) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM session WHERE id = ?").bind(1, id));
}

// Answers from the directory column, not from the JSON, so it gives the directory passed when the
// session was first inserted.
std::optional<std::string> Store::session_directory(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto statement = db_.prepare("SELECT directory FROM session WHERE id = ?").bind(1, id);
  if (!statement.step()) return std::nullopt;
  return statement.text(0);
}

// Ids are TEXT, so the order is that of strings and not of numbers: "10" would come before "9".
std::vector<json> Store::sessions(const std::string& directory) {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare("SELECT data FROM session WHERE directory = ? ORDER BY id").bind(1, directory));
}

std::vector<json> Store::children(const std::string& parent_id) {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare("SELECT data FROM session WHERE parent_id = ? ORDER BY id").bind(1, parent_id));
}

// Parts carry their session's id as well as their message's, so they can be deleted without
// looking up the messages first. A failure part way undoes all five deletes. Child sessions are
// not touched and keep this id as their parent_id.
void Store::delete_session(const std::string& id) {
  transaction([&] {
    db_.prepare("DELETE FROM part WHERE session_id = ?").bind(1, id).step();
    db_.prepare("DELETE FROM message WHERE session_id = ?").bind(1, id).step();
    db_.prepare("DELETE FROM todo WHERE session_id = ?").bind(1, id).step();
    db_.prepare("DELETE FROM diff WHERE session_id = ?").bind(1, id).step();
    db_.prepare("DELETE FROM session WHERE id = ?").bind(1, id).step();
  });
}

// Both "id" and "sessionID" must be present, or at() throws before anything is written. Storing a
// known id again replaces its JSON but does not move the message to another session.
void Store::put_message(const json& info) {
  std::lock_guard lock(mutex_);
  db_.prepare(R"sql(
        INSERT INTO message (id, session_id, data) VALUES (?1, ?2, ?3)
        ON CONFLICT(id) DO UPDATE SET data = excluded.data
      )sql")
      .bind(1, info.at("id").get<std::string>())
      .bind(2, info.at("sessionID").get<std::string>())
      .bind(3, info.dump())
      .step();
}

std::optional<json> Store::message(const std::string& id) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM message WHERE id = ?").bind(1, id));
}

std::vector<json> Store::messages(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare("SELECT data FROM message WHERE session_id = ? ORDER BY id").bind(1, session_id));
}

// json_extract gives SQL NULL both when the path is missing and when it holds a JSON null, so
// either form counts as not completed. The search covers the messages of every session.
std::vector<json> Store::unfinished_replies() {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare(R"sql(
    SELECT data FROM message
    WHERE json_extract(data, '$.role') = 'assistant' AND json_extract(data, '$.time.completed') IS NULL
    ORDER BY id
  )sql"));
}

// An id that is not stored deletes nothing and is no error.
void Store::remove_message(const std::string& id) {
  transaction([&] {
    db_.prepare("DELETE FROM part WHERE message_id = ?").bind(1, id).step();
    db_.prepare("DELETE FROM message WHERE id = ?").bind(1, id).step();
  });
}

// The row is filed under the message and session of its first insert; a later call with the same
// id changes only the data.
void Store::put_part(const json& part) {
  // Made before the connection is taken: a part may carry tens of MiB of text, and every turn and
  // request that reads or writes the store waits on it.
  const auto data = part.dump();
  std::lock_guard lock(mutex_);
  db_.prepare(R"sql(
        INSERT INTO part (id, message_id, session_id, data) VALUES (?1, ?2, ?3, ?4)
        ON CONFLICT(id) DO UPDATE SET data = excluded.data
      )sql")
      .bind(1, part.at("id").get<std::string>())
      .bind(2, part.at("messageID").get<std::string>())
      .bind(3, part.at("sessionID").get<std::string>())
      .bind(4, data)
      .step();
}

std::vector<json> Store::parts(const std::string& message_id) {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare("SELECT data FROM part WHERE message_id = ? ORDER BY id").bind(1, message_id));
}

void Store::remove_part(const std::string& id) {
  std::lock_guard lock(mutex_);
  db_.prepare("DELETE FROM part WHERE id = ?").bind(1, id).step();
}

void Store::put_todos(const std::string& session_id, const json& todos) {
  std::lock_guard lock(mutex_);
  db_.prepare(R"sql(
        INSERT INTO todo (session_id, data) VALUES (?1, ?2)
        ON CONFLICT(session_id) DO UPDATE SET data = excluded.data
      )sql")
      .bind(1, session_id)
      .bind(2, todos.dump())
      .step();
}

// No row and a stored empty list both come back as an empty array, so callers need no separate
// case for a session without to-dos.
json Store::todos(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM todo WHERE session_id = ?").bind(1, session_id))
      .value_or(json::array());
}

void Store::put_diff(const std::string& session_id, const json& diff) {
  std::lock_guard lock(mutex_);
  db_.prepare(R"sql(
        INSERT INTO diff (session_id, data) VALUES (?1, ?2)
        ON CONFLICT(session_id) DO UPDATE SET data = excluded.data
      )sql")
      .bind(1, session_id)
      .bind(2, diff.dump())
      .step();
}

json Store::diff(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM diff WHERE session_id = ?").bind(1, session_id))
      .value_or(json::array());
}

void Store::put_project(const json& project) {
  std::lock_guard lock(mutex_);
  db_.prepare("INSERT INTO project (id, data) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET data = excluded.data")
      .bind(1, project.at("id").get<std::string>())
      .bind(2, project.dump())
      .step();
}

std::optional<json> Store::project(const std::string& id) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM project WHERE id = ?").bind(1, id));
}

std::vector<json> Store::projects() {
  std::lock_guard lock(mutex_);
  return json_rows(db_.prepare("SELECT data FROM project ORDER BY id"));
}

// A JSON null is stored as the text "null", so setting returns a null value for it, while a key
// that was never stored gives an empty optional.
void Store::put_setting(const std::string& key, const json& value) {
  std::lock_guard lock(mutex_);
  db_.prepare("INSERT INTO setting (key, data) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET data = excluded.data")
      .bind(1, key)
      .bind(2, value.dump())
      .step();
}

std::optional<json> Store::setting(const std::string& key) {
  std::lock_guard lock(mutex_);
  return first_row(db_.prepare("SELECT data FROM setting WHERE key = ?").bind(1, key));
}

}  // namespace zelvo
