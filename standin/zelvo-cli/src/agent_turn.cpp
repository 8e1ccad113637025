/*
 * Writes one assistant reply step by step, saving each change to the App before waiting. begin
 * creates the message; stream, write and the tool methods add parts with its id, so it must run
 * before them. Unfinished tool calls are kept as copies in open_, word counts and file changes
 * pile up beside them, and finish turns these into closed calls, tokens, cost and summaries. A
 * stop is noticed only in pause, which throws Aborted; finish never pauses, so it can still tidy
 * up afterwards.
 */
#include "agent_turn.hpp"

#include <condition_variable>
#include <mutex>
#include <sstream>

#include "catalog.hpp"
#include "files.hpp"
#include "ids.hpp"

namespace zelvo::agent {

json aborted_error() {
  return json{{"name", "MessageAbortedError"}, {"data", {{"message", "The operation was aborted."}}}};
}

// Separators stay with the word before them, and a second one in a row becomes a piece of its own:
// "a  b" gives "a ", " " and "b".
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    current.push_back(c);
    if (c == ' ' || c == '\n') {
      out.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before it is used again.
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Compares how often each line occurs and ignores its position, so a moved line counts as no
// change. From the lines a, a, b to a, b, c there is 1 addition (c) and 1 deletion (the second a).
// A final line break makes no difference to the counts.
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
  // What is left was not matched by `after`. Lines looked up only in the loop above have a count
  // of 0 and add nothing.
  for (auto& [text, left] : seen) deletions += left;
  return json{{"file", file},   {"path", path},           {"before", before},
              {"after", after}, {"additions", additions}, {"deletions", deletions}};
}

void Turn::pause(int ms) {
  if (ms > 0) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // Nobody notifies this condition, and its predicate stays false, so only the time limit or a
    // stop request ends the wait.
    cv.wait_for(lock, stop_, std::chrono::milliseconds(ms), [] { return false; });
  }
  // Checked even when there was no wait, so a turn with a delay of 0 can still be stopped.
  if (stop_.stop_requested()) throw Aborted{};
}

void Turn::begin(const std::string& mode, bool summary) {
  // A user message without a model gets the scripted one, so the reply names a provider and model
  // either way.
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

// Only builds the part; the caller saves it. Its id is made once and stays the same over repeated
// saves.
json Turn::part(const std::string& type) {
  return json{{"id", ids::ascending("prt")}, {"sessionID", sid_}, {"messageID", assistant_["id"]}, {"type", type}};
}

void Turn::stream(const std::string& type, const std::string& text, json extra) {
  auto p = part(type);
  // Applied first, so `extra` cannot replace the text and time set below.
  p.update(extra);
  p["text"] = "";
  p["time"] = {{"start", now_ms()}};
  for (const auto& word : words_of(text)) {
    p["text"] = p["text"].get<std::string>() + word;
    app_.save_part(dir_, p);
    // Counted word by word, so a stopped stream still counts what it has sent.
    output_words_ += 1;
    step();
  }
  p["time"]["end"] = now_ms();
  app_.save_part(dir_, p);
  if (type == "reasoning") reasoning_words_ += static_cast<int>(words_of(text).size());
}

void Turn::write(const std::string& type, const std::string& text) {
  auto p = part(type);
  p["text"] = text;
  p["time"] = {{"start", now_ms()}, {"end", now_ms()}};
  app_.save_part(dir_, p);
  output_words_ += static_cast<int>(words_of(text).size());
  step();
}

json Turn::pending_tool(const std::string& name) {
  auto p = part("tool");
  p["tool"] = name;
  p["callID"] = ids::ascending("call");
  p["state"] = {{"status", "pending"}, {"input", json::object()}, {"raw", ""}};
  app_.save_part(dir_, p);
  // A copy, not a link to the returned part: a change that finish should know of must be stored
  // here again, as tool() does.
  open_[p["id"]] = p;
  return p;
}

json Turn::tool(const std::string& name, const json& input) {
  auto p = pending_tool(name);
  // If this throws, the pending copy is already in open_ and finish closes it.
  step();
  p["state"] = {{"status", "running"}, {"input", input}, {"time", {{"start", now_ms()}}}};
  app_.save_part(dir_, p);
  open_[p["id"]] = p;
  return p;
}

void Turn::done(json& p, const std::string& output, const json& metadata, const std::string& title) {
  // Keeps the running state visible for one delay. A stop here throws before anything is changed,
  // so the call is still open and ends as aborted.
  step();
  p["state"] = {{"status", "completed"}, {"input", p["state"]["input"]},
                {"output", output},      {"metadata", metadata},
                {"title", title},        {"time", {{"start", p["state"]["time"]["start"]}, {"end", now_ms()}}}};
  app_.save_part(dir_, p);
  open_.erase(p["id"].get<std::string>());
}

void Turn::fail(json& p, const std::string& error) {
  p["state"] = {{"status", "error"},
                {"input", p["state"]["input"]},
                {"error", error},
                {"time", {{"start", p["state"].value("/time/start"_json_pointer, now_ms())}, {"end", now_ms()}}}};
  app_.save_part(dir_, p);
  open_.erase(p["id"].get<std::string>());
}

// Returns the diff of this change alone, while the session keeps one entry per file reaching back
// to its first recorded text. If a file goes from nothing to "A" and then to "B", the second call
// returns "A" to "B" and the session holds "" to "B".
json Turn::change_file(const std::string& relative, const std::string& after) {
  // Has to be read before the save, which would hide both the old text and whether the file was
  // new.
  auto existing = files::load(dir_, relative);
  auto before = existing.value_or(std::string());
  auto path = files::save(dir_, relative, after);
  app_.emit(dir_, "file.watcher.updated", {{"file", path}, {"event", existing ? "change" : "add"}});
  auto diff = file_diff(relative, path, before, after);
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
  auto whole = file_diff(relative, path, original_before, after);
  whole.erase("path");
  kept.push_back(whole);
  app_.store().put_diff(sid_, kept);
  turn_diffs_[relative] = whole;
  return diff;
}

bool abort_tool_call(json& part, std::int64_t now) {
  if (part.value("type", "") != "tool" || !part.contains("state") || !part["state"].is_object()) return false;
  auto& state = part["state"];
  auto status = state.value("status", "");
  if (status != "pending" && status != "running") return false;
  state = {{"status", "error"},
           {"input", state.value("input", json::object())},
           {"error", kToolAborted},
           {"time", {{"start", state.value("/time/start"_json_pointer, now)}, {"end", now}}}};
  return true;
}

// Safe to reach from a turn stopped at any point: parts that were never set up are skipped.
void Turn::finish(const std::string& title_source, std::optional<json> error) {
  for (auto& [id, p] : open_) {
    if (abort_tool_call(p, now_ms())) app_.save_part(dir_, p);
  }
  open_.clear();
  app_.drop_pending(sid_);
  if (!assistant_.is_null()) {
    // With 400 bytes of prompt and 50 words sent, input is 120 + 100 = 220 tokens, output is 100,
    // and the cost is (220 * 3 + 100 * 15) / 1e6 = 0.00216.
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
  // The null check comes first because value() throws on anything that is not an object.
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
    // Only a title that still begins with the placeholder is replaced, so a name given to the
    // session survives later turns.
    if (session.value("title", "").rfind("New session - ", 0) == 0 && !title_source.empty()) {
      session["title"] = title_of(title_source);
    }
    session["time"]["updated"] = now_ms();
    app_.save_session(session, dir_);
  }
  // Last, so a client that waits for idle finds the records above already saved.
  status({{"type", "idle"}});
}

json Turn::tokens(int input, int output, int reasoning) {
  return json{{"input", input}, {"output", output}, {"reasoning", reasoning}, {"cache", {{"read", 0}, {"write", 0}}}};
}

// Uses the first line only, cut to 60 bytes plus dots when longer. A multi-byte character at the
// cut is dropped as a whole: its trailing bytes go first, then its lead byte. An empty first line
// gives "Untitled", even if more text follows.
std::string Turn::title_of(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > 60) {
    line.resize(60);
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
    if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
    line += "...";
  }
  return line.empty() ? "Untitled" : line;
}

}  // namespace zelvo::agent
