/*
 * Turns requests for a prompt, a command, a shell entry or a summary into stored messages and
 * scripted runs. Prompts and most commands share one path: check the body, store and echo the user
 * message, read the trigger words, then start a run that builds a Turn and streams the reply. The
 * echo is returned without waiting for that reply. A shell entry starts no run; it stores its
 * finished answer and sets the session busy and idle itself. A summary stores no user message and
 * starts its run from the last one.
 */
#include "agent_script.hpp"

#include <algorithm>

#include "agent_scripts.hpp"
#include "app.hpp"
#include "body_fields.hpp"
#include "catalog.hpp"
#include "ids.hpp"

namespace zelvo::agent {
namespace {

// Joins the text parts with nothing between them, so "#de" followed by "mo" reads as "#demo".
// Synthetic parts are left out and cannot set off a trigger. The parts must be objects, because
// value() throws on anything else.
std::string prompt_text(const json& parts) {
  std::string text;
  for (const auto& p : parts) {
    if (p.value("type", "") == "text" && !p.value("synthetic", false)) text += p.value("text", "");
  }
  return text;
}

void check_model(const json& model) {
  // A model that is not an object passes unchecked; echo_user ignores it too and uses the scripted
  // model.
  if (!model.is_object()) return;
  auto provider = body_field::text(model, "providerID");
  auto id = body_field::text(model, "modelID");
  for (const auto& p : catalog::providers()) {
    if (p["id"] == provider && p["models"].contains(id)) return;
  }
  throw ApiError(400, "ProviderModelNotFoundError", "Model not found: " + provider + "/" + id,
                 {{"providerID", provider}, {"modelID", id}, {"suggestions", json::array({"scripted"})}});
}

// Stores and sends the user message and its parts with the ids the page chose.
json echo_user(App& app, const std::string& dir, json& session, const json& body, const json& parts) {
  auto message_id = body_field::text(body, "messageID");
  app.apply_revert(dir, session);
  if (message_id.empty()) message_id = ids::ascending("msg");
  // Tests the prefix only: "msg1" passes and "prt1" is refused.
  if (message_id.rfind("msg", 0) != 0) throw bad_request("ID " + message_id + " does not start with msg");
  // An id already stored in this same session is let through; only one that belongs to another
  // session is refused.
  if (auto existing = app.store().message(message_id); existing && (*existing)["sessionID"] != session["id"]) {
    throw bad_request("Message id " + message_id +
                      " is already used by another session. Send the prompt with a new id.");
  }
  auto model = body.contains("model") && body["model"].is_object()
                   ? body["model"]
                   : json{{"providerID", catalog::kScriptedProvider}, {"modelID", "scripted"}};
  json user = {
      {"id", message_id},
      {"sessionID", session["id"]},
      {"role", "user"},
      {"time", {{"created", now_ms()}}},
      {"agent", body_field::text(body, "agent", "build")},
      {"model",
       {{"providerID", body_field::text(model, "providerID")}, {"modelID", body_field::text(model, "modelID")}}}};
  if (body.contains("system")) user["system"] = body["system"];
  app.save_message(dir, user);
  json saved = json::array();
  // Works on a copy of each part. The session and message ids are overwritten whatever the page
  // sent, so a part cannot be attached to another message.
  for (auto p : parts) {  // objects, as start_prompt has made sure
    auto id = p.value("id", std::string());
    if (id.empty()) id = ids::ascending("prt");
    if (id.rfind("prt", 0) != 0) throw bad_request("ID " + id + " does not start with prt");
    p["id"] = id;
    p["sessionID"] = session["id"];
    p["messageID"] = message_id;
    app.save_part(dir, p);
    saved.push_back(p);
  }
  // The order is that of the ids as strings, not of the request: "prt10" comes before "prt9". The
  // text later read for triggers follows this order as well.
  std::sort(saved.begin(), saved.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
  return json{{"info", user}, {"parts", saved}};
}

}  // namespace

Triggers parse_triggers(const std::string& text) {
  Triggers t;
  // Matches anywhere in the text, even inside a longer word. So "#retry:5" sets retry as well as
  // its seconds, while "#task-permission" does not set permission, because there a hyphen and not
  // "#" precedes the word.
  auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
  bool demo = has("#demo");
  t.reasoning = demo || has("#reasoning");
  t.tools = demo || has("#tools");
  t.permission = has("#permission");
  t.question_one = has("#question-one");
  // "#question-one" contains "#question", so without this exclusion the single question would also
  // ask for the full set.
  t.question = !t.question_one && has("#question");
  t.retry = has("#retry");
  t.states = has("#states");
  t.error = has("#error");
  t.task_permission = has("#task-permission");
  t.realestate = has("#realestate");
  t.echo = has("#echo");
  auto number_after = [&](const std::string& word, int low, int high) {
    auto at = text.find(word);
    if (at == std::string::npos) return 0;
    try {
      // Reads the number after the first occurrence only. "#long:200 words" gives 200, "#long:0"
      // is raised to 1 and "#retry:900" is cut to 600. Without digits, or with a number too large
      // for an int, stoi throws and the result is 0, the same as when the word is absent.
      return std::clamp(std::stoi(text.substr(at + word.size())), low, high);
    } catch (const std::exception&) {
      return 0;
    }
  };
  t.long_words = number_after("#long:", 1, 100000);
  t.retry_seconds = number_after("#retry:", 1, 600);
  return t;
}

namespace {

// The checks on the model and the parts come before echo_user, so a body refused by them leaves no
// message behind. The command name is empty for an ordinary prompt.
json start_prompt(App& app, const std::string& session_id, const json& body, const std::string& command) {
  auto session = app.session(session_id);
  auto dir = app.session_directory(session_id);
  if (body.contains("model")) check_model(body["model"]);
  auto parts = body_field::list(body, "parts");
  for (const auto& p : parts)
    if (!p.is_object()) throw bad_request("Each part must be an object with a type.");
  // Lets a client's failure path be tried: nothing is stored or sent.
  if (prompt_text(parts).find("#http-500") != std::string::npos) {
    throw ApiError(500, "UnknownError", "The prompt failed on purpose (#http-500).");
  }
  const bool no_reply = body_field::flag(body, "noReply");
  auto echoed = echo_user(app, dir, session, body, parts);
  // The message is stored and echoed, but no run starts and its trigger words have no effect.
  if (no_reply) return echoed;
  auto text = prompt_text(echoed["parts"]);
  auto triggers = parse_triggers(text);
  // Set after parsing, since parse_triggers never fills this field.
  triggers.command = command;
  app.start_run(session_id, dir,
                [user = echoed["info"], text, triggers](App& a, const std::shared_ptr<Run>& run, std::stop_token stop) {
                  Turn turn(a, run, stop, user);
                  run_prompt(turn, text, triggers);
                });
  return echoed;
}

}  // namespace

json prompt(App& app, const std::string& session_id, const json& body) {
  return start_prompt(app, session_id, body, "");
}

json command(App& app, const std::string& session_id, const json& body) {
  auto name = body_field::text(body, "command");
  if (name.empty()) throw bad_request("Name the command to run in \"command\".");
  bool known = false;
  for (const auto& c : catalog::commands()) known = known || c["name"] == name;
  if (!known) throw bad_request("Command /" + name + " does not exist. Pick one from the command list.");
  // Leaves before a prompt is built, so this command stores no user message and its arguments are
  // not used.
  if (name == "compact") return summarize(app, session_id, body);
  json prompt_body = body;
  // The command becomes a text part: "listings" with arguments "abc" gives "/listings abc".
  // Trigger words in the arguments therefore work as in a prompt. Parts sent along are added
  // behind it.
  json parts = json::array({{{"type", "text"}, {"text", "/" + name + " " + body_field::text(body, "arguments")}}});
  for (const auto& p : body_field::list(body, "parts")) parts.push_back(p);
  prompt_body["parts"] = parts;
  if (body.contains("model") && body["model"].is_string()) {
    auto text = body["model"].get<std::string>();
    // Splits at the first slash only: "a/b/c" is provider "a" and model "b/c". Without a slash the
    // whole text is the provider and the model id is empty. The result is an object, so
    // check_model does examine it.
    auto slash = text.find('/');
    prompt_body["model"] = {{"providerID", text.substr(0, slash)},
                            {"modelID", slash == std::string::npos ? "" : text.substr(slash + 1)}};
  }
  // The real-estate commands are answered with what they name; the others as the prompt they make.
  bool answered = name == "listings" || name == "customers";
  return start_prompt(app, session_id, prompt_body, answered ? name : "");
}

json shell(App& app, const std::string& session_id, const json& body) {
  auto session = app.session(session_id);
  auto dir = app.session_directory(session_id);
  auto command_text = body_field::text(body, "command");
  if (command_text.empty()) throw bad_request("Give the shell command to record in \"command\".");
  // Marked synthetic so that prompt_text does not count this sentence as something the user typed.
  json parts =
      json::array({{{"type", "text"}, {"text", "The following tool was executed by the user"}, {"synthetic", true}}});
  auto echoed = echo_user(app, dir, session, body, parts);
  app.set_status(dir, session_id, {{"type", "busy"}});
  auto user = echoed["info"];
  json assistant = {
      {"id", ids::ascending_after("msg", user["id"].get<std::string>())},
      {"sessionID", session_id},
      {"role", "assistant"},
      {"parentID", user["id"]},
      {"time", {{"created", now_ms()}}},
      {"providerID", user["model"]["providerID"]},
      {"modelID", user["model"]["modelID"]},
      {"mode", user["agent"]},
      {"cost", 0},
      {"tokens", {{"input", 0}, {"output", 0}, {"reasoning", 0}, {"cache", {{"read", 0}, {"write", 0}}}}}};
  // Stored before its part, which refers to it by id, and stored again below once the completion
  // time is set.
  app.save_message(dir, assistant);
  // The stand-in runs nothing on the machine: the output is fixed.
  std::string output = "(zelvo-cli records shell commands without running them)\n";
  json part = {
      {"id", ids::ascending("prt")},
      {"sessionID", session_id},
      {"messageID", assistant["id"]},
      {"type", "tool"},
      {"tool", "bash"},
      {"callID", ids::ascending("call")},
      {"state",
       {{"status", "completed"},
        {"input", {{"command", command_text}, {"description", command_text}}},
        {"output", output},
        {"title", command_text},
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
  // With neither field in the body, the check is skipped and the scripted model is used.
  if (body.contains("providerID") || body.contains("modelID")) {
    check_model({{"providerID", body_field::text(body, "providerID")}, {"modelID", body_field::text(body, "modelID")}});
  }
  json last_user;
  for (const auto& m : app.store().messages(session_id)) {
    // Each user message replaces the one before, so the last in the store's order remains.
    // Messages recorded by shell count too, as they have the same role.
    if (m.value("role", "") == "user") last_user = m;
  }
  if (last_user.is_null()) throw bad_request("This session has no messages to summarise yet. Send a prompt first.");
  // The turn must not rewrite the user message's summary: hand it a copy marked as not a user message.
  json anchor = {{"id", last_user["id"]},
                 {"role", "anchor"},
                 {"agent", "compaction"},
                 {"model",
                  {{"providerID", body_field::text(body, "providerID", catalog::kScriptedProvider)},
                   {"modelID", body_field::text(body, "modelID", "scripted")}}}};
  // The anchor is captured by value because the run outlives this call, which returns true without
  // waiting for the summary.
  app.start_run(session_id, dir, [anchor](App& a, const std::shared_ptr<Run>& run, std::stop_token stop) {
    Turn turn(a, run, stop, anchor);
    run_summary(turn);
  });
  return json(true);
}

}  // namespace zelvo::agent
