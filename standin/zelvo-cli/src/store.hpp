#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sqlite_db.hpp"

namespace zelvo {

using json = nlohmann::json;

// All persistent data: sessions, messages, parts, to-dos, diffs, projects and settings
// (provider connections, MCP states). Records are kept as the JSON the API serves.
// Every statement is prepared from fixed SQL text; values are only ever bound.
class Store {
 public:
  explicit Store(const std::string& path);

  // Runs `work` in one transaction; it is rolled back when `work` throws.
  void transaction(const std::function<void()>& work);

  void put_session(const json& session, const std::string& directory);
  std::optional<json> session(const std::string& id);
  std::optional<std::string> session_directory(const std::string& id);
  std::vector<json> sessions(const std::string& directory);  // ascending id, so newest first
  std::vector<json> children(const std::string& parent_id);
  void delete_session(const std::string& id);

  void put_message(const json& info);
  std::optional<json> message(const std::string& id);
  std::vector<json> messages(const std::string& session_id);  // ascending id
  void remove_message(const std::string& id);                 // with its parts

  // Assistant messages never completed (their turn was cut off), ascending id.
  std::vector<json> unfinished_replies();

  void put_part(const json& part);
  std::vector<json> parts(const std::string& message_id);  // ascending id
  void remove_part(const std::string& id);

  void put_todos(const std::string& session_id, const json& todos);
  json todos(const std::string& session_id);
  void put_diff(const std::string& session_id, const json& diff);
  json diff(const std::string& session_id);

  void put_project(const json& project);
  std::optional<json> project(const std::string& id);
  std::vector<json> projects();

  void put_setting(const std::string& key, const json& value);
  std::optional<json> setting(const std::string& key);

 private:
  // The JSON record in the first column of every row.
  static std::vector<json> json_rows(sql::Statement statement);
  static std::optional<json> first_row(sql::Statement statement);

  // Turns run on threads of their own; one holder of the connection at a time.
  std::recursive_mutex mutex_;
  sql::Db db_;
};

}  // namespace zelvo
