#include "agent_script.hpp"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app.hpp"
#include "catalog.hpp"
#include "files.hpp"
#include "ids.hpp"

namespace zelvo::agent {
namespace {

struct Aborted {};

constexpr const char* kDemoFile = "zelvo-demo.md";

std::vector<std::string> words_of(const std::string& text) {
  // Keeps the spaces with the words so that joining the pieces gives the text back.
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    current.push_back(c);
    if (c == ' ' || c == '\n') {
      out.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

json file_diff(const std::string& file, const std::string& path, const std::string& before, const std::string& after) {
  // A simple line diff: lines only in `before` count as deletions, lines only in `after` as additions.
  std::map<std::string, int> seen;
  std::istringstream b(before), a(after);
  std::string line;
  while (std::getline(b, line)) ++seen[line];
  int additions = 0;
  while (std::getline(a, line)) {
    if (seen[line] > 0) {
      --seen[line];
    } else {
      ++additions;
    }
  }
  int deletions = 0;
  for (auto& [text, left] : seen) deletions += left;
  return json{{"file", file}, {"path", path}, {"before", before}, {"after", after}, {"additions", additions}, {"deletions", deletions}};
}

std::string quote(const std::string& text) {
  std::string out = "> ";
  for (char c : text.substr(0, 400)) {
    out.push_back(c);
    if (c == '\n') out += "> ";
  }
  return out;
}

// One assistant reply being written: every change is stored and sent before the next one starts.
class Turn {
 public:
  Turn(App& app, std::shared_ptr<Run> run, std::stop_token stop, json user)
      : app_(app), run_(std::move(run)), stop_(std::move(stop)), dir_(run_->directory), sid_(run_->session_id),
        user_(std::move(user)), delay_(app.options().stream_delay_ms) {}

  void pause(int ms) {
    if (ms > 0) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait_for(lock, stop_, std::chrono::milliseconds(ms), [] { return false; });
    }
    if (stop_.stop_requested()) throw Aborted{};
  }
  void step() { pause(delay_); }

  void status(const json& value) { app_.set_status(dir_, sid_, value); }

  void begin(const std::string& mode = "", bool summary = false) {
    auto model = user_.value("model", json{{"providerID", catalog::kScriptedProvider}, {"modelID", "scripted"}});
    assistant_ = {{"id", ids::ascending_after("msg", user_.value("id", std::string()))},
                  {"sessionID", sid_},
                  {"role", "assistant"},
                  {"parentID", user_.value("id", std::string())},
                  {"time", {{"created", now_ms()}}},
                  {"providerID", model.value("providerID", catalog::kScriptedProvider)},
                  {"modelID", model.value("modelID", "scripted")},
                  {"mode", mode.empty() ? user_.value("agent", std::string("build")) : mode},
                  {"agent", user_.value("agent", std::string("build"))},
                  {"path", {{"cwd", dir_}, {"root", dir_}}},
                  {"cost", 0},
                  {"tokens", tokens(0, 0, 0)}};
    if (summary) assistant_["summary"] = true;
    app_.save_message(dir_, assistant_);
    auto start = part("step-start");
    app_.save_part(dir_, start);
  }

  json part(const std::string& type) {
    return json{{"id", ids::ascending("prt")}, {"sessionID", sid_}, {"messageID", assistant_["id"]}, {"type", type}};
  }

  void stream(const std::string& type, const std::string& text, json extra = json::object()) {
    auto p = part(type);
    p.update(extra);
    p["text"] = "";
    p["time"] = {{"start", now_ms()}};
    for (const auto& word : words_of(text)) {
      p["text"] = p["text"].get<std::string>() + word;
      app_.save_part(dir_, p);
      output_words_ += 1;
      step();
    }
    p["time"]["end"] = now_ms();
    app_.save_part(dir_, p);
    if (type == "reasoning") reasoning_words_ += static_cast<int>(words_of(text).size());
  }

  json tool(const std::string& name, const json& input) {
    auto p = part("tool");
    p["tool"] = name;
    p["callID"] = ids::ascending("call");
    p["state"] = {{"status", "pending"}, {"input", json::object()}, {"raw", ""}};
    app_.save_part(dir_, p);
    open_[p["id"]] = p;
    step();
    p["state"] = {{"status", "running"}, {"input", input}, {"time", {{"start", now_ms()}}}};
    app_.save_part(dir_, p);
    open_[p["id"]] = p;
    return p;
  }

  void done(json& p, const std::string& output, const json& metadata, const std::string& title) {
    step();
    p["state"] = {{"status", "completed"},
                  {"input", p["state"]["input"]},
                  {"output", output},
                  {"metadata", metadata},
                  {"title", title},
                  {"time", {{"start", p["state"]["time"]["start"]}, {"end", now_ms()}}}};
    app_.save_part(dir_, p);
    open_.erase(p["id"].get<std::string>());
  }

  void fail(json& p, const std::string& error) {
    p["state"] = {{"status", "error"},
                  {"input", p["state"]["input"]},
                  {"error", error},
                  {"time", {{"start", p["state"].value("/time/start"_json_pointer, now_ms())}, {"end", now_ms()}}}};
    app_.save_part(dir_, p);
    open_.erase(p["id"].get<std::string>());
  }

  // Writes the demo file inside the working directory and records the change for the session.
  json change_file(const std::string& relative, const std::string& after) {
    auto path = files::confine(dir_, relative);
    std::string before;
    {
      std::ifstream in(path, std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool existed = std::filesystem::exists(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << after;
    app_.emit(dir_, "file.watcher.updated", {{"file", path.string()}, {"event", existed ? "change" : "add"}});
    auto diff = file_diff(relative, path.string(), before, after);
    auto session_diff = app_.store().diff(sid_);
    json kept = json::array();
    json original_before = before;
    for (auto& entry : session_diff) {
      if (entry["file"] == relative) {
        original_before = entry["before"];
      } else {
        kept.push_back(entry);
      }
    }
    auto whole = file_diff(relative, path.string(), original_before, after);
    whole.erase("path");
    kept.push_back(whole);
    app_.store().put_diff(sid_, kept);
    turn_diffs_[relative] = whole;
    return diff;
  }

  // Ends the reply (normally, with an error, or aborted) and leaves every record consistent.
  void finish(const std::string& title_source, std::optional<json> error) {
    for (auto& [id, p] : open_) {
      p["state"] = {{"status", "error"},
                    {"input", p["state"]["input"]},
                    {"error", "Tool execution aborted"},
                    {"time", {{"start", p["state"].value("/time/start"_json_pointer, now_ms())}, {"end", now_ms()}}}};
      app_.save_part(dir_, p);
    }
    open_.clear();
    app_.drop_pending(sid_);
    if (!assistant_.is_null()) {
      auto input_tokens = 120 + static_cast<int>(title_source.size() / 4);
      auto t = tokens(input_tokens, output_words_ * 2, reasoning_words_ * 2);
      double cost = (input_tokens * 3.0 + output_words_ * 2 * 15.0) / 1e6;
      if (!error) {
        auto finish_part = part("step-finish");
        finish_part["reason"] = "stop";
        finish_part["tokens"] = t;
        finish_part["cost"] = cost;
        app_.save_part(dir_, finish_part);
      }
      assistant_["time"]["completed"] = now_ms();
      assistant_["tokens"] = t;
      assistant_["cost"] = cost;
      if (error) assistant_["error"] = *error;
      app_.save_message(dir_, assistant_);
    }
    if (!user_.is_null() && user_.value("role", "") == "user") {
      json diffs = json::array();
      for (auto& [file, d] : turn_diffs_) diffs.push_back(d);
      user_["summary"] = {{"title", title_of(title_source)}, {"diffs", diffs}};
      app_.save_message(dir_, user_);
    }
    auto session_diff = app_.store().diff(sid_);
    app_.emit(dir_, "session.diff", {{"sessionID", sid_}, {"diff", session_diff}});
    if (auto found = app_.store().session(sid_)) {  // it may have been deleted meanwhile
      auto session = *found;
      int additions = 0, deletions = 0;
      for (auto& d : session_diff) {
        additions += d.value("additions", 0);
        deletions += d.value("deletions", 0);
      }
      session["summary"] = {{"additions", additions}, {"deletions", deletions}, {"files", session_diff.size()}};
      if (session.value("title", "").rfind("New session - ", 0) == 0 && !title_source.empty()) {
        session["title"] = title_of(title_source);
      }
      session["time"]["updated"] = now_ms();
      app_.save_session(session, dir_);
    }
    status({{"type", "idle"}});
  }

  App& app() { return app_; }
  const std::shared_ptr<Run>& run() { return run_; }
  std::stop_token stop() const { return stop_; }
  const std::string& directory() const { return dir_; }
  const std::string& session_id() const { return sid_; }
  const json& assistant() const { return assistant_; }
  int delay() const { return delay_; }

 private:
  static json tokens(int input, int output, int reasoning) {
    return json{{"input", input}, {"output", output}, {"reasoning", reasoning}, {"cache", {{"read", 0}, {"write", 0}}}};
  }
  static std::string title_of(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 60) {
      line.resize(60);
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
      if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
      line += "...";
    }
    return line.empty() ? "Untitled" : line;
  }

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

void reasoning(Turn& turn) {
  turn.stream("reasoning",
              "**Planning the reply**\n\nThe user wants to see what the agent can do. I will look at the project, "
              "run a few tools and then answer in a short paragraph.");
}

// The task tool's sub-agent: a child session with its own calls; with `ask`, its last call is an edit
// that waits on a permission of the child session.
void child_session(Turn& turn, json& task_part, bool ask) {
  auto& app = turn.app();
  const auto& dir = turn.directory();
  auto child = app.create_session(dir, {{"parentID", turn.session_id()}, {"title", "Find the config loader (@explore subagent)"}});
  std::string cid = child["id"];
  json user = {{"id", ids::ascending("msg")}, {"sessionID", cid}, {"role", "user"}, {"time", {{"created", now_ms()}}},
               {"agent", "explore"}, {"model", {{"providerID", catalog::kScriptedProvider}, {"modelID", "scripted"}}}};
  app.save_message(dir, user);
  app.save_part(dir, {{"id", ids::ascending("prt")}, {"sessionID", cid}, {"messageID", user["id"]},
                      {"type", "text"}, {"text", "Find where the configuration is loaded."}});
  json reply = {{"id", ids::ascending_after("msg", user["id"].get<std::string>())}, {"sessionID", cid}, {"role", "assistant"},
                {"parentID", user["id"]}, {"time", {{"created", now_ms()}}}, {"providerID", catalog::kScriptedProvider},
                {"modelID", "scripted"}, {"mode", "explore"}, {"cost", 0},
                {"tokens", {{"input", 0}, {"output", 0}, {"reasoning", 0}, {"cache", {{"read", 0}, {"write", 0}}}}}};
  app.save_message(dir, reply);
  app.set_status(dir, cid, {{"type", "busy"}});
  json summary = json::array();
  json running;  // the child's call in progress, for the abort path
  auto start = [&](const std::string& tool, const json& input) {
    running = {{"id", ids::ascending("prt")}, {"sessionID", cid}, {"messageID", reply["id"]}, {"type", "tool"}, {"tool", tool},
               {"callID", ids::ascending("call")},
               {"state", {{"status", "running"}, {"input", input}, {"time", {{"start", now_ms()}}}}}};
    app.save_part(dir, running);
  };
  auto finish = [&](const std::string& status, const std::string& text, const std::string& title, json metadata = json::object()) {
    auto& state = running["state"];
    state = {{"status", status}, {"input", state["input"]}, {"title", title}, {"time", {{"start", state["time"]["start"]}, {"end", now_ms()}}}};
    if (status == "completed") {
      state["output"] = text;
      state["metadata"] = std::move(metadata);
    } else {
      state["error"] = text;
    }
    app.save_part(dir, running);
    summary.push_back({{"id", running["id"]}, {"tool", running["tool"]}, {"state", {{"status", status}, {"title", title}}}});
    task_part["state"]["metadata"] = {{"sessionId", cid}, {"summary", summary}};
    app.save_part(dir, task_part);
    running = nullptr;
  };
  auto simple = [&](const std::string& tool, const json& input, const std::string& title, const std::string& output) {
    start(tool, input);
    turn.step();
    finish("completed", output, title);
  };
  try {
    simple("glob", {{"path", dir}, {"pattern", "**/config*"}}, "**/config*", "src/config.ts\nsrc/config.test.ts");
    simple("read", {{"filePath", dir + "/src/config.ts"}}, "src/config.ts", "<file>\n00001| export function loadConfig() {}\n</file>");
    simple("grep", {{"path", dir}, {"pattern", "loadConfig"}}, "loadConfig", "Found 2 matches");
    if (ask) {
      start("edit", {{"filePath", dir + "/" + kDemoFile}, {"oldString", ""}, {"newString", "Noted by the sub-agent.\n"}});
      json request = {{"id", ids::ascending("per")},
                      {"sessionID", cid},
                      {"permission", "edit"},
                      {"patterns", json::array({kDemoFile})},
                      {"always", json::array({"*"})},
                      {"metadata", {{"filepath", dir + "/" + kDemoFile}}},
                      {"tool", {{"messageID", reply["id"]}, {"callID", running["callID"]}}}};
      app.ask("permission", dir, request, turn.run());
      auto answer = turn.run()->wait_answer(request["id"], turn.stop());
      if (!answer) throw Aborted{};
      if (*answer == "reject") {
        finish("error", "The user rejected permission to use this specific tool call.", kDemoFile);
      } else {
        auto diff = turn.change_file(kDemoFile, "Noted by the sub-agent.\n");
        finish("completed", "Edit applied successfully.", kDemoFile, {{"filediff", diff}, {"diagnostics", json::object()}});
      }
    }
  } catch (const Aborted&) {
    if (running.is_object()) finish("error", "Tool execution aborted", running["tool"]);
    app.drop_pending(cid);
    reply["time"]["completed"] = now_ms();
    app.save_message(dir, reply);
    app.set_status(dir, cid, {{"type", "idle"}});
    throw;
  }
  reply["time"]["completed"] = now_ms();
  app.save_message(dir, reply);
  app.set_status(dir, cid, {{"type", "idle"}});
}

void task(Turn& turn, bool ask) {
  auto p = turn.tool("task", {{"subagent_type", "explore"}, {"description", "Find the config loader"},
                              {"prompt", "Find where the configuration is loaded."}});
  child_session(turn, p, ask);
  turn.done(p, "The configuration is loaded in src/config.ts by loadConfig().", p["state"]["metadata"], "Find the config loader");
}

void tools(Turn& turn) {
  const auto& dir = turn.directory();
  auto p = turn.tool("read", {{"filePath", dir + "/README.md"}, {"offset", 0}, {"limit", 200}});
  turn.done(p, "<file>\n00001| # Project\n00002| \n00003| A project folder.\n</file>", {{"preview", "# Project"}}, "README.md");

  p = turn.tool("list", {{"path", dir}});
  turn.done(p, dir + "/\n  src/\n    config.ts\n    main.ts\n  README.md\n", {{"count", 3}, {"truncated", false}}, "");

  p = turn.tool("glob", {{"path", dir + "/src"}, {"pattern", "**/*.ts"}});
  turn.done(p, "src/config.ts\nsrc/main.ts", {{"count", 2}, {"truncated", false}}, "src");

  p = turn.tool("grep", {{"path", dir + "/src"}, {"pattern", "TODO"}, {"include", "*.ts"}});
  turn.done(p, "Found 2 matches\nsrc/main.ts:\n  Line 4: // TODO: read the port from the environment\n", {{"matches", 2}}, "TODO");

  p = turn.tool("webfetch", {{"url", "https://example.com/docs/config"}, {"format", "markdown"}});
  turn.done(p, "# Configuration\n\nSettings are read from `config.json` at start.", json::object(), "https://example.com/docs/config");

  p = turn.tool("bash", {{"command", "cat src/main.ts"}, {"description", "Show the entry point"}});
  std::string bash_output = "```ts\nimport { loadConfig } from \"./config\"\nloadConfig()\n```\n";
  turn.done(p, bash_output, {{"command", "cat src/main.ts"}, {"output", bash_output}, {"exit", 0}, {"description", "Show the entry point"}},
            "Show the entry point");

  std::string content = "# Notes\n\nWritten by the scripted agent.\n\n- first point\n- second point\n";
  p = turn.tool("write", {{"filePath", dir + "/" + kDemoFile}, {"content", content}});
  turn.change_file(kDemoFile, content);
  turn.done(p, "Wrote file successfully.", {{"diagnostics", json::object()}, {"filepath", dir + "/" + kDemoFile}, {"exists", false}},
            kDemoFile);

  std::string edited = "# Notes\n\nWritten and then edited by the scripted agent.\n\n- first point\n- second point\n- third point\n";
  p = turn.tool("edit", {{"filePath", dir + "/" + kDemoFile}, {"oldString", "Written by the scripted agent."},
                         {"newString", "Written and then edited by the scripted agent."}});
  auto diff = turn.change_file(kDemoFile, edited);
  json diagnostics = {{dir + "/" + kDemoFile,
                       json::array({{{"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 7}}}}},
                                     {"message", "Sentence is long."}, {"severity", 1}},
                                    {{"range", {{"start", {{"line", 6}, {"character", 2}}}, {"end", {{"line", 6}, {"character", 7}}}}},
                                     {"message", "Consider a shorter word."}, {"severity", 2}}})}};
  turn.done(p, "Edit applied successfully.", {{"filediff", diff}, {"diagnostics", diagnostics}, {"diff", ""}}, kDemoFile);

  json todos = json::array({{{"id", "1"}, {"content", "Read the project layout"}, {"status", "completed"}, {"priority", "high"}},
                            {{"id", "2"}, {"content", "Write the notes file"}, {"status", "completed"}, {"priority", "high"}},
                            {{"id", "3"}, {"content", "Edit the notes"}, {"status", "in_progress"}, {"priority", "medium"}},
                            {{"id", "4"}, {"content", "Ask for a review"}, {"status", "pending"}, {"priority", "medium"}},
                            {{"id", "5"}, {"content", "Summarise the changes"}, {"status", "pending"}, {"priority", "low"}}});
  p = turn.tool("todowrite", {{"todos", todos}});
  turn.app().store().put_todos(turn.session_id(), todos);
  turn.app().emit(dir, "todo.updated", {{"sessionID", turn.session_id()}, {"todos", todos}});
  turn.done(p, todos.dump(2), {{"todos", todos}}, "3 todos");

  task(turn, false);

  p = turn.tool("mcp_thing", {{"query", "configuration"}});
  turn.done(p, "3 pages match \"configuration\".", json::object(), "mcp_thing");

  p = turn.tool("read", {{"filePath", dir + "/missing.txt"}});
  turn.step();
  turn.fail(p, "File not found: " + dir + "/missing.txt");
}

void permission(Turn& turn) {
  const auto& dir = turn.directory();
  std::string current;
  {
    std::ifstream in(files::confine(dir, kDemoFile), std::ios::binary);
    current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto after = current + "\nAdded after asking for permission.\n";
  auto p = turn.tool("edit", {{"filePath", dir + "/" + kDemoFile}, {"oldString", current}, {"newString", after}});
  std::string reply = "always";
  if (!turn.app().always_allowed(turn.session_id(), "edit")) {
    json request = {{"id", ids::ascending("per")},
                    {"sessionID", turn.session_id()},
                    {"permission", "edit"},
                    {"patterns", json::array({kDemoFile})},
                    {"always", json::array({"*"})},
                    {"metadata", {{"filepath", dir + "/" + kDemoFile}}},
                    {"tool", {{"messageID", turn.assistant()["id"]}, {"callID", p["callID"]}}}};
    turn.app().ask("permission", dir, request, turn.run());
    auto answer = turn.run()->wait_answer(request["id"], turn.stop());
    if (!answer) throw Aborted{};
    reply = answer->get<std::string>();
  }
  if (reply == "reject") {
    turn.fail(p, "The user rejected permission to use this specific tool call.");
    return;
  }
  auto diff = turn.change_file(kDemoFile, after);
  turn.done(p, "Edit applied successfully.", {{"filediff", diff}, {"diagnostics", json::object()}}, kDemoFile);
}

void question(Turn& turn) {
  json questions = json::array(
      {{{"question", "Which language should the notes use?"}, {"header", "Language"},
        {"options", json::array({{{"label", "English"}, {"description", "Plain English"}}, {{"label", "Tiếng Việt"}}})}},
       {{"question", "Which sections do you want?"}, {"header", "Sections"}, {"multiple", true},
        {"options", json::array({{{"label", "Summary"}}, {{"label", "Details"}, {"description", "One paragraph per file"}}, {{"label", "Next steps"}}})}},
       {{"question", "How long should it be?"}, {"header", "Length"},
        {"options", json::array({{{"label", "Short"}}, {{"label", "Long"}}})}}});
  auto p = turn.tool("question", {{"questions", questions}});
  json request = {{"id", ids::ascending("que")},
                  {"sessionID", turn.session_id()},
                  {"questions", questions},
                  {"tool", {{"messageID", turn.assistant()["id"]}, {"callID", p["callID"]}}}};
  turn.app().ask("question", turn.directory(), request, turn.run());
  auto answer = turn.run()->wait_answer(request["id"], turn.stop());
  if (!answer) throw Aborted{};
  if (answer->is_null()) {
    turn.fail(p, "The user dismissed this question.");
    return;
  }
  std::string output = "The user answered:";
  for (std::size_t i = 0; i < questions.size() && i < answer->size(); ++i) {
    std::string joined;
    for (const auto& a : (*answer)[i]) joined += (joined.empty() ? "" : ", ") + a.get<std::string>();
    output += "\n- " + questions[i]["question"].get<std::string>() + " " + (joined.empty() ? "(no answer)" : joined);
  }
  turn.done(p, output, {{"answers", *answer}}, "Asked 3 questions");
}

std::string long_text(int words) {
  static const char* vocabulary[] = {"stream", "reply", "token", "event", "subscriber", "server", "agent", "chunk"};
  std::string out;
  for (int i = 0; i < words; ++i) {
    out += vocabulary[i % 8];
    out += (i % 12 == 11) ? "\n" : " ";
  }
  return out;
}

std::string plain_reply(const std::string& text) {
  return "You wrote:\n\n" + quote(text) +
         "\n\nThis reply comes from the scripted agent of the zelvo-cli stand-in. Add #demo, #reasoning, #tools, "
         "#permission, #question, #retry or #error to a prompt to see a longer script.";
}

void run_prompt(Turn& turn, const std::string& text, const Triggers& triggers) {
  std::optional<json> error;
  try {
    turn.status({{"type", "busy"}});
    if (triggers.retry) {
      int wait = std::max(100, turn.delay() * 100);
      turn.status({{"type", "retry"}, {"attempt", 1}, {"message", "The scripted provider is overloaded (429). Trying again shortly."},
                   {"next", now_ms() + wait}});
      turn.pause(wait);
      turn.status({{"type", "busy"}});
    }
    turn.begin();
    if (triggers.reasoning) reasoning(turn);
    if (triggers.tools) tools(turn);
    if (triggers.task_permission) task(turn, true);
    if (triggers.permission) permission(turn);
    if (triggers.question) question(turn);
    if (triggers.error) {
      error = json{{"name", "APIError"},
                   {"data", {{"message", "The scripted provider failed with status 500. Try again in a moment."},
                             {"statusCode", 500}, {"isRetryable", false}}}};
      turn.stream("text", "Starting the answer, but the provider ");
      turn.app().emit(turn.directory(), "session.error", {{"sessionID", turn.session_id()}, {"error", *error}});
    } else {
      turn.stream("text", triggers.long_words > 0 ? long_text(triggers.long_words) : plain_reply(text));
    }
  } catch (const Aborted&) {
    error = json{{"name", "MessageAbortedError"}, {"data", {{"message", "The operation was aborted."}}}};
  }
  turn.finish(text, error);
}

std::string prompt_text(const json& parts) {
  std::string text;
  for (const auto& p : parts) {
    if (p.value("type", "") == "text" && !p.value("synthetic", false)) text += p.value("text", "");
  }
  return text;
}

void check_model(const json& model) {
  if (!model.is_object()) return;
  auto provider = model.value("providerID", std::string());
  auto id = model.value("modelID", std::string());
  for (const auto& p : catalog::providers()) {
    if (p["id"] == provider && p["models"].contains(id)) return;
  }
  throw ApiError(400, "ProviderModelNotFoundError", "Model not found: " + provider + "/" + id,
                 {{"providerID", provider}, {"modelID", id}, {"suggestions", json::array({"scripted"})}});
}

// Stores and sends the user message and its parts with the ids the page chose.
json echo_user(App& app, const std::string& dir, json& session, const json& body, const json& parts) {
  app.apply_revert(dir, session);
  auto message_id = body.value("messageID", std::string());
  if (message_id.empty()) message_id = ids::ascending("msg");
  if (message_id.rfind("msg", 0) != 0) throw bad_request("ID " + message_id + " does not start with msg");
  if (auto existing = app.store().message(message_id); existing && (*existing)["sessionID"] != session["id"]) {
    throw bad_request("Message id " + message_id + " is already used by another session. Send the prompt with a new id.");
  }
  auto model = body.contains("model") && body["model"].is_object()
                   ? body["model"]
                   : json{{"providerID", catalog::kScriptedProvider}, {"modelID", "scripted"}};
  json user = {{"id", message_id},
               {"sessionID", session["id"]},
               {"role", "user"},
               {"time", {{"created", now_ms()}}},
               {"agent", body.value("agent", std::string("build"))},
               {"model", {{"providerID", model.value("providerID", "")}, {"modelID", model.value("modelID", "")}}}};
  if (body.contains("system")) user["system"] = body["system"];
  app.save_message(dir, user);
  json saved = json::array();
  for (auto p : parts) {
    if (!p.is_object()) throw bad_request("Each part must be an object with a type.");
    auto id = p.value("id", std::string());
    if (id.empty()) id = ids::ascending("prt");
    if (id.rfind("prt", 0) != 0) throw bad_request("ID " + id + " does not start with prt");
    p["id"] = id;
    p["sessionID"] = session["id"];
    p["messageID"] = message_id;
    app.save_part(dir, p);
    saved.push_back(p);
  }
  std::sort(saved.begin(), saved.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
  return json{{"info", user}, {"parts", saved}};
}

}  // namespace

Triggers parse_triggers(const std::string& text) {
  Triggers t;
  auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
  bool demo = has("#demo");
  t.reasoning = demo || has("#reasoning");
  t.tools = demo || has("#tools");
  t.permission = has("#permission");
  t.question = has("#question");
  t.retry = has("#retry");
  t.error = has("#error");
  t.task_permission = has("#task-permission");
  auto at = text.find("#long:");
  if (at != std::string::npos) {
    try {
      t.long_words = std::clamp(std::stoi(text.substr(at + 6)), 1, 100000);
    } catch (const std::exception&) {
      t.long_words = 0;
    }
  }
  return t;
}

json prompt(App& app, const std::string& session_id, const json& body) {
  auto session = app.session(session_id);
  auto dir = app.session_directory(session_id);
  if (body.contains("model")) check_model(body["model"]);
  auto parts = body.value("parts", json::array());
  if (!parts.is_array()) throw bad_request("\"parts\" must be a list of message parts.");
  auto echoed = echo_user(app, dir, session, body, parts);
  if (body.value("noReply", false)) return echoed;
  auto text = prompt_text(echoed["parts"]);
  auto triggers = parse_triggers(text);
  app.start_run(session_id, dir, [user = echoed["info"], text, triggers](App& a, const std::shared_ptr<Run>& run, std::stop_token stop) {
    Turn turn(a, run, stop, user);
    run_prompt(turn, text, triggers);
  });
  return echoed;
}

json command(App& app, const std::string& session_id, const json& body) {
  auto name = body.value("command", std::string());
  if (name.empty()) throw bad_request("Name the command to run in \"command\".");
  bool known = false;
  for (const auto& c : catalog::commands()) known = known || c["name"] == name;
  if (!known) throw bad_request("Command /" + name + " does not exist. Pick one from the command list.");
  if (name == "compact") return summarize(app, session_id, body);
  json prompt_body = body;
  json parts = json::array({{{"type", "text"}, {"text", "/" + name + " " + body.value("arguments", std::string())}}});
  for (const auto& p : body.value("parts", json::array())) parts.push_back(p);
  prompt_body["parts"] = parts;
  if (body.contains("model") && body["model"].is_string()) {
    auto text = body["model"].get<std::string>();
    auto slash = text.find('/');
    prompt_body["model"] = {{"providerID", text.substr(0, slash)}, {"modelID", slash == std::string::npos ? "" : text.substr(slash + 1)}};
  }
  return prompt(app, session_id, prompt_body);
}

json shell(App& app, const std::string& session_id, const json& body) {
  auto session = app.session(session_id);
  auto dir = app.session_directory(session_id);
  auto command_text = body.value("command", std::string());
  if (command_text.empty()) throw bad_request("Give the shell command to record in \"command\".");
  json parts = json::array({{{"type", "text"}, {"text", "The following tool was executed by the user"}, {"synthetic", true}}});
  auto echoed = echo_user(app, dir, session, body, parts);
  app.set_status(dir, session_id, {{"type", "busy"}});
  auto user = echoed["info"];
  json assistant = {{"id", ids::ascending_after("msg", user["id"].get<std::string>())}, {"sessionID", session_id}, {"role", "assistant"},
                    {"parentID", user["id"]}, {"time", {{"created", now_ms()}}}, {"providerID", user["model"]["providerID"]},
                    {"modelID", user["model"]["modelID"]}, {"mode", user["agent"]}, {"cost", 0},
                    {"tokens", {{"input", 0}, {"output", 0}, {"reasoning", 0}, {"cache", {{"read", 0}, {"write", 0}}}}}};
  app.save_message(dir, assistant);
  // The stand-in runs nothing on the machine: the output is fixed.
  std::string output = "(zelvo-cli records shell commands without running them)\n";
  json part = {{"id", ids::ascending("prt")}, {"sessionID", session_id}, {"messageID", assistant["id"]}, {"type", "tool"},
               {"tool", "bash"}, {"callID", ids::ascending("call")},
               {"state", {{"status", "completed"}, {"input", {{"command", command_text}, {"description", command_text}}},
                          {"output", output}, {"title", command_text},
                          {"metadata", {{"command", command_text}, {"output", output}, {"exit", 0}, {"description", command_text}}},
                          {"time", {{"start", now_ms()}, {"end", now_ms()}}}}}};
  app.save_part(dir, part);
  assistant["time"]["completed"] = now_ms();
  app.save_message(dir, assistant);
  app.set_status(dir, session_id, {{"type", "idle"}});
  return json{{"info", assistant}, {"parts", json::array({part})}};
}

json summarize(App& app, const std::string& session_id, const json& body) {
  app.session(session_id);
  auto dir = app.session_directory(session_id);
  if (body.contains("providerID") || body.contains("modelID")) {
    check_model({{"providerID", body.value("providerID", "")}, {"modelID", body.value("modelID", "")}});
  }
  json last_user;
  for (const auto& m : app.store().messages(session_id)) {
    if (m.value("role", "") == "user") last_user = m;
  }
  if (last_user.is_null()) throw bad_request("This session has no messages to summarise yet. Send a prompt first.");
  // The turn must not rewrite the user message's summary: hand it a copy marked as not a user message.
  json anchor = {{"id", last_user["id"]}, {"role", "anchor"}, {"agent", "compaction"},
                 {"model", {{"providerID", body.value("providerID", std::string(catalog::kScriptedProvider))},
                            {"modelID", body.value("modelID", std::string("scripted"))}}}};
  app.start_run(session_id, dir, [anchor](App& a, const std::shared_ptr<Run>& run, std::stop_token stop) {
    Turn turn(a, run, stop, anchor);
    std::optional<json> error;
    try {
      turn.status({{"type", "busy"}});
      turn.begin("compaction", true);
      turn.stream("text", "## Summary\n\nThe session so far: the user asked for changes, the agent read the project and answered.");
    } catch (const Aborted&) {
      error = json{{"name", "MessageAbortedError"}, {"data", {{"message", "The operation was aborted."}}}};
    }
    turn.finish("", error);
  });
  return json(true);
}

}  // namespace zelvo::agent
