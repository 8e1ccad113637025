#pragma once
// One assistant reply being written by the scripted agent.
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.hpp"

namespace zelvo::agent {

using json = nlohmann::json;

// Thrown out of a pause when the turn was stopped; the script unwinds to its finish.
struct Aborted {};

json aborted_error();
// The error of a tool call whose turn stopped before the call finished.
inline constexpr const char* kToolAborted = "Tool execution aborted";
// Ends a pending or running tool call in error; false when it had already ended.
bool abort_tool_call(json& part, std::int64_t now);
// The text cut after each space or line break, so that the pieces joined give it back.
std::vector<std::string> words_of(const std::string& text);
// A line-count diff of two versions of a file.
json file_diff(const std::string& file, const std::string& path, const std::string& before, const std::string& after);

// Every change is stored and sent before the next one starts.
class Turn {
 public:
  Turn(App& app, std::shared_ptr<Run> run, std::stop_token stop, json user)
      : app_(app),
        run_(std::move(run)),
        stop_(std::move(stop)),
        dir_(run_->directory),
        sid_(run_->session_id),
        user_(std::move(user)),
        delay_(app.options().stream_delay_ms) {}

  // Waits, and throws Aborted once the turn has been stopped.
  void pause(int ms);
  void step() { pause(delay_); }
  void status(const json& value) { app_.set_status(dir_, sid_, value); }

  // The assistant message and its step-start part.
  void begin(const std::string& mode = "", bool summary = false);
  json part(const std::string& type);
  // One part, resent with one more word each step.
  void stream(const std::string& type, const std::string& text, json extra = json::object());
  // The whole text in one update.
  void write(const std::string& type, const std::string& text);
  // A tool call: pending, then running with its input; `done` or `fail` ends it.
  json tool(const std::string& name, const json& input);
  // A tool call left pending, without input yet; the end of the turn closes it.
  json pending_tool(const std::string& name);
  void done(json& p, const std::string& output, const json& metadata, const std::string& title);
  void fail(json& p, const std::string& error);
  // Writes a file inside the working directory and records the change for the session.
  json change_file(const std::string& relative, const std::string& after);
  // Ends the reply (normally, with an error, or aborted) and leaves every record consistent.
  void finish(const std::string& title_source, std::optional<json> error);

  App& app() { return app_; }
  const std::shared_ptr<Run>& run() { return run_; }
  std::stop_token stop() const { return stop_; }
  const std::string& directory() const { return dir_; }
  const std::string& session_id() const { return sid_; }
  const json& assistant() const { return assistant_; }
  int delay() const { return delay_; }

 private:
  static json tokens(int input, int output, int reasoning);
  static std::string title_of(const std::string& text);

  App& app_;
  std::shared_ptr<Run> run_;
  std::stop_token stop_;
  std::string dir_;
  std::string sid_;
  json user_;
  json assistant_;
  int delay_;
  int output_words_ = 0;
  int reasoning_words_ = 0;
  std::map<std::string, json> open_;
  std::map<std::string, json> turn_diffs_;
};

}  // namespace zelvo::agent
