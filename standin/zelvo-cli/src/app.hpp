#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "event_bus.hpp"
#include "file_watch.hpp"
#include "http_types.hpp"
#include "store.hpp"

namespace zelvo {

class PtyManager;
class App;
namespace realestate {
class RealEstateFolders;
}

struct ServerOptions {
  std::uint16_t port = 0;
  std::string cwd;        // the server's own working directory, the default request directory
  std::string state_dir;  // $XDG_STATE_HOME/zelvo
  std::string home;
  int stream_delay_ms = 10;  // pause between streamed chunks of the scripted agent
};

std::int64_t now_ms();

// One running turn of the scripted agent. Its thread owns the turn; the HTTP side only stops it
// or hands it the answer to a permission or question it waits on.
class Run {
 public:
  Run(std::string session_id, std::string directory)
      : session_id(std::move(session_id)), directory(std::move(directory)) {}
  const std::string session_id;
  const std::string directory;

  // Waits for `request_id` to be answered; nothing when the run was stopped first.
  std::optional<json> wait_answer(const std::string& request_id, std::stop_token stop);
  void deliver(const std::string& request_id, json answer);
  // Waits until the run has finished; false when `stop` came first.
  bool wait_done(std::stop_token stop);
  void mark_done();
  bool done();

  std::jthread thread;

 private:
  std::mutex mutex_;
  std::condition_variable_any cv_;
  std::map<std::string, json> answers_;
  bool done_ = false;
};

using RunBody = std::function<void(App&, const std::shared_ptr<Run>&, std::stop_token)>;

// A permission or question the agent waits on.
struct PendingRequest {
  json request;  // as served by permission.list / question.list
  std::string directory;
  std::weak_ptr<Run> run;
};

// The server's state: the store, the event bus, and what lives only while the process runs
// (running turns, pending permissions and questions, terminals).
class App {
 public:
  App(ServerOptions options, std::unique_ptr<Store> store, std::size_t event_queue_bytes = 16u << 20);
  ~App();

  const ServerOptions& options() const { return options_; }
  Store& store() { return *store_; }
  EventBus& bus() { return bus_; }
  // The real-estate data of each working directory, shared by its operations and the scripted agent.
  realestate::RealEstateFolders& realestate() { return *realestate_; }
  PtyManager* ptys = nullptr;

  void emit(const std::string& directory, const std::string& type, json properties) {
    bus_.publish(directory, type, std::move(properties));
  }
  void emit_global(const std::string& type, json properties) {
    bus_.publish(std::nullopt, type, std::move(properties));
  }

  // Projects
  json project_for(const std::string& directory);  // creates it on first use

  // Sessions
  // A session's "title" as a caller gives it: nothing when the body has none, a 400 ApiError when it is
  // not a text or longer than kTitleCharacters. Every session list carries every title, so a title is
  // bounded, far above any that a person writes or that the first line of a prompt makes.
  static constexpr std::size_t kTitleCharacters = 1000;
  static std::optional<std::string> session_title(const json& body);
  json create_session(const std::string& directory, const json& body);
  json session(const std::string& id);  // throws 404
  std::string session_directory(const std::string& id);
  void save_session(const json& session, const std::string& directory);  // and session.updated
  void save_message(const std::string& directory, const json& info);     // and message.updated
  void save_part(const std::string& directory, const json& part);        // and message.part.updated
  void remove_message(const std::string& directory, const std::string& session_id, const std::string& message_id);
  // Drops every message from the session's revert point on and clears the point.
  void apply_revert(const std::string& directory, json& session);

  // Turns of the scripted agent. A turn started while another runs in the same session waits for it.
  void start_run(const std::string& session_id, const std::string& directory, RunBody body);
  bool abort(const std::string& session_id);
  // Stops the session's turns and waits until they have written their last records.
  void abort_and_wait(const std::string& session_id);
  bool busy(const std::string& session_id);
  json statuses(const std::string& directory);
  void set_status(const std::string& directory, const std::string& session_id, const json& status);

  // Permissions and questions
  void ask(const std::string& kind, const std::string& directory, const json& request, const std::shared_ptr<Run>& run);
  json pending(const std::string& kind, const std::string& directory);
  bool answer_permission(const std::string& request_id, const std::string& reply);
  bool answer_question(const std::string& request_id, std::optional<json> answers);
  // Forgets what the session still waits on, telling readers it is gone.
  void drop_pending(const std::string& session_id);
  bool always_allowed(const std::string& session_id, const std::string& permission);

  // Providers and MCP
  std::vector<std::string> connected_providers();
  void set_provider_connected(const std::string& provider_id, const std::string& type, bool connected);
  json mcp();
  void set_mcp(const json& value);

  // Branches of the directories the page has asked about; a change is sent as vcs.branch.updated.
  void watch_branch(const std::string& directory);
  void poll_branches();

  // Files the page has read; a change made on disk is sent as file.watcher.updated.
  void watch_file(const std::string& directory, const std::string& path);
  void poll_files();

  // Stops every turn (they finish their records) and waits for them.
  void shutdown();

 private:
  ServerOptions options_;
  std::unique_ptr<Store> store_;
  EventBus bus_;
  std::unique_ptr<realestate::RealEstateFolders> realestate_;

  std::mutex mutex_;
  std::vector<std::shared_ptr<Run>> runs_;
  std::map<std::string, json> statuses_;  // session id -> non-idle status
  std::map<std::string, PendingRequest> permissions_;
  std::map<std::string, PendingRequest> questions_;
  std::set<std::pair<std::string, std::string>> always_;  // (session id, permission)
  bool stopping_ = false;
  std::map<std::string, std::string> branches_;  // directory -> branch last seen ("" for none)
  FileWatch file_watch_;
};

}  // namespace zelvo
