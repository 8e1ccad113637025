#include "agent_scripts.hpp"

#include <algorithm>

#include "agent_realestate.hpp"
#include "catalog.hpp"
#include "files.hpp"
#include "ids.hpp"
#include "utf8.hpp"

namespace zelvo::agent {
namespace {

// Relative to the working directory, as change_file and files::load take it; tool inputs add the
// directory themselves. Several scripts share this file, so a later one in the same turn works on
// what an earlier one left.
constexpr const char* kDemoFile = "zelvo-demo.md";

// The prompt's first 400 bytes, cut between characters: the reply is stored as JSON, which takes only whole ones.
std::string quote(const std::string& text) {
  // The first line gets its marker here and later ones right after their line break, so "a\nb"
  // gives "> a" and "> b". Empty text still gives a bare marker.
  std::string out = "> ";
  for (char c : utf8_prefix(text, 400)) {
    out.push_back(c);
    if (c == '\n') out += "> ";
  }
  return out;
}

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
  auto child = app.create_session(
      dir, {{"parentID", turn.session_id()}, {"title", "Find the config loader (@explore subagent)"}});
  std::string cid = child["id"];
  // The child's messages and parts are built by hand, because the Turn's own helpers stamp the
  // parent's session and message ids on whatever they make.
  json user = {{"id", ids::ascending("msg")},
               {"sessionID", cid},
               {"role", "user"},
               {"time", {{"created", now_ms()}}},
               {"agent", "explore"},
               {"model", {{"providerID", catalog::kScriptedProvider}, {"modelID", "scripted"}}}};
  app.save_message(dir, user);
  app.save_part(dir, {{"id", ids::ascending("prt")},
                      {"sessionID", cid},
                      {"messageID", user["id"]},
                      {"type", "text"},
                      {"text", "Find where the configuration is loaded."}});
  // Cost and tokens stay at zero for the child: nothing here counts its words, and Turn::finish
  // only fills in the parent's reply.
  json reply = {{"id", ids::ascending_after("msg", user["id"].get<std::string>())},
                {"sessionID", cid},
                {"role", "assistant"},
                {"parentID", user["id"]},
                {"time", {{"created", now_ms()}}},
                {"providerID", catalog::kScriptedProvider},
                {"modelID", "scripted"},
                {"mode", "explore"},
                {"cost", 0},
                {"tokens", {{"input", 0}, {"output", 0}, {"reasoning", 0}, {"cache", {{"read", 0}, {"write", 0}}}}}};
  app.save_message(dir, reply);
  app.set_status(dir, cid, {{"type", "busy"}});
  // One entry per ended call, in order. The growing list is copied into the parent's task part
  // each time, so the parent shows the child's progress.
  json summary = json::array();
  json running;  // the child's call in progress, for the abort path
  // Opens a call and keeps it in `running`. It does not wait, so the caller decides whether a step
  // or a permission request comes before finish.
  auto start = [&](const std::string& tool, const json& input) {
    running = {{"id", ids::ascending("prt")},
               {"sessionID", cid},
               {"messageID", reply["id"]},
               {"type", "tool"},
               {"tool", tool},
               {"callID", ids::ascending("call")},
               {"state", {{"status", "running"}, {"input", input}, {"time", {{"start", now_ms()}}}}}};
    app.save_part(dir, running);
  };
  // Ends the call held in `running`, saves it, and then saves the parent's task part with the
  // longer summary. It never waits, so the abort path can use it after a stop without throwing
  // Aborted again. Metadata is kept only for a completed call; an error keeps its text instead.
  auto finish = [&](const std::string& status, const std::string& text, const std::string& title,
                    json metadata = json::object()) {
    auto& state = running["state"];
    // The new value is built in full before it replaces the old one, so reading the input and
    // start time from the state being overwritten works.
    state = {{"status", status},
             {"input", state["input"]},
             {"title", title},
             {"time", {{"start", state["time"]["start"]}, {"end", now_ms()}}}};
    if (status == "completed") {
      state["output"] = text;
      state["metadata"] = std::move(metadata);
    } else {
      state["error"] = text;
    }
    app.save_part(dir, running);
    summary.push_back(
        {{"id", running["id"]}, {"tool", running["tool"]}, {"state", {{"status", status}, {"title", title}}}});
    // The part belongs to the caller, and task() reads this metadata back from it when the child
    // is done.
    task_part["state"]["metadata"] = {{"sessionId", cid}, {"summary", summary}};
    app.save_part(dir, task_part);
    // No longer an object, which tells the abort path that there is no call left to close.
    running = nullptr;
  };
  auto simple = [&](const std::string& tool, const json& input, const std::string& title, const std::string& output) {
    start(tool, input);
    // A stop here throws while `running` is still set, so the catch block below ends this call
    // with an error.
    turn.step();
    finish("completed", output, title);
  };
  try {
    simple("glob", {{"path", dir}, {"pattern", "**/config*"}}, "**/config*", "src/config.ts\nsrc/config.test.ts");
    simple("read", {{"filePath", dir + "/src/config.ts"}}, "src/config.ts",
           "<file>\n00001| export function loadConfig() {}\n</file>");
    simple("grep", {{"path", dir}, {"pattern", "loadConfig"}}, "loadConfig", "Found 2 matches");
    if (ask) {
      start("edit",
            {{"filePath", dir + "/" + kDemoFile}, {"oldString", ""}, {"newString", "Noted by the sub-agent.\n"}});
      // The request names the child's session, message and call, so it is tied to the edit above
      // and not to the parent's task call.
      json request = {{"id", ids::ascending("per")},
                      {"sessionID", cid},
                      {"permission", "edit"},
                      {"patterns", json::array({kDemoFile})},
                      {"always", json::array({"*"})},
                      {"metadata", {{"filepath", dir + "/" + kDemoFile}}},
                      {"tool", {{"messageID", reply["id"]}, {"callID", running["callID"]}}}};
      // The request is registered with the parent's run, since the child has none of its own; the
      // wait on the next line uses that same run and the request's id.
      app.ask("permission", dir, request, turn.run());
      auto answer = turn.run()->wait_answer(request["id"], turn.stop());
      // An empty result means that the wait ended without an answer. Throwing sends it down the
      // same path as a stop during a step.
      if (!answer) throw Aborted{};
      // Any answer but "reject" lets the edit go on. A rejection fails only this call: the child
      // still completes, and so does the parent's task call.
      if (*answer == "reject") {
        finish("error", "The user rejected permission to use this specific tool call.", kDemoFile);
      } else {
        // The text replaces the whole file, and the change is recorded for the parent's session
        // because the Turn works with that id.
        auto diff = turn.change_file(kDemoFile, "Noted by the sub-agent.\n");
        finish("completed", "Edit applied successfully.", kDemoFile,
               {{"filediff", diff}, {"diagnostics", json::object()}});
      }
    }
  } catch (const Aborted&) {
    // Empty between calls, for example when the stop came before the first one; then there is
    // nothing to close.
    if (running.is_object()) finish("error", kToolAborted, running["tool"]);
    // Turn::finish drops pending requests under the parent's id only, so those of the child have
    // to be dropped here.
    app.drop_pending(cid);
    reply["time"]["completed"] = now_ms();
    app.save_message(dir, reply);
    app.set_status(dir, cid, {{"type", "idle"}});
    // The parent has to stop too. Rethrowing skips the `done` in task(), and the task call stays
    // open until Turn::finish ends it as aborted.
    throw;
  }
  reply["time"]["completed"] = now_ms();
  app.save_message(dir, reply);
  app.set_status(dir, cid, {{"type", "idle"}});
}

void task(Turn& turn, bool ask) {
  auto p = turn.tool("task", {{"subagent_type", "explore"},
                              {"description", "Find the config loader"},
                              {"prompt", "Find where the configuration is loaded."}});
  // Passes the part by reference, because child_session fills in the metadata that the next call
  // hands on. If it throws, the task call is left for Turn::finish to close.
  child_session(turn, p, ask);
  // The metadata argument points into `p` itself. That works because `done` copies it into the new
  // state before the old state is replaced.
  turn.done(p, "The configuration is loaded in src/config.ts by loadConfig().", p["state"]["metadata"],
            "Find the config loader");
}

void tools(Turn& turn) {
  const auto& dir = turn.directory();
  auto p = turn.tool("read", {{"filePath", dir + "/README.md"}, {"offset", 0}, {"limit", 200}});
  turn.done(p, "<file>\n00001| # Project\n00002| \n00003| A project folder.\n</file>", {{"preview", "# Project"}},
            "README.md");

  p = turn.tool("list", {{"path", dir}});
  turn.done(p, dir + "/\n  src/\n    config.ts\n    main.ts\n  README.md\n", {{"count", 3}, {"truncated", false}}, "");

  p = turn.tool("glob", {{"path", dir + "/src"}, {"pattern", "**/*.ts"}});
  turn.done(p, "src/config.ts\nsrc/main.ts", {{"count", 2}, {"truncated", false}}, "src");

  p = turn.tool("grep", {{"path", dir + "/src"}, {"pattern", "TODO"}, {"include", "*.ts"}});
  turn.done(p, "Found 2 matches\nsrc/main.ts:\n  Line 4: // TODO: read the port from the environment\n",
            {{"matches", 2}}, "TODO");

  p = turn.tool("webfetch", {{"url", "https://example.com/docs/config"}, {"format", "markdown"}});
  turn.done(p, "# Configuration\n\nSettings are read from `config.json` at start.", json::object(),
            "https://example.com/docs/config");

  p = turn.tool("bash", {{"command", "cat src/main.ts"}, {"description", "Show the entry point"}});
  std::string bash_output = "```ts\nimport { loadConfig } from \"./config\"\nloadConfig()\n```\n";
  turn.done(
      p, bash_output,
      {{"command", "cat src/main.ts"}, {"output", bash_output}, {"exit", 0}, {"description", "Show the entry point"}},
      "Show the entry point");

  std::string content = "# Notes\n\nWritten by the scripted agent.\n\n- first point\n- second point\n";
  p = turn.tool("write", {{"filePath", dir + "/" + kDemoFile}, {"content", content}});
  // The file is saved before the call is reported as completed, so a client that reacts to the
  // completion finds it on disk.
  turn.change_file(kDemoFile, content);
  turn.done(p, "Wrote file successfully.",
            {{"diagnostics", json::object()}, {"filepath", dir + "/" + kDemoFile}, {"exists", false}}, kDemoFile);

  std::string edited =
      "# Notes\n\nWritten and then edited by the scripted agent.\n\n- first point\n- second point\n- third point\n";
  p = turn.tool("edit", {{"filePath", dir + "/" + kDemoFile},
                         {"oldString", "Written by the scripted agent."},
                         {"newString", "Written and then edited by the scripted agent."}});
  // Takes the complete new text, not the replaced fragment. Against the text written above, the
  // line diff counts 2 additions (the changed sentence and the third point) and 1 deletion (the
  // old sentence).
  auto diff = turn.change_file(kDemoFile, edited);
  json diagnostics = {
      {dir + "/" + kDemoFile,
       json::array({{{"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 7}}}}},
                     {"message", "Sentence is long."},
                     {"severity", 1}},
                    {{"range", {{"start", {{"line", 6}, {"character", 2}}}, {"end", {{"line", 6}, {"character", 7}}}}},
                     {"message", "Consider a shorter word."},
                     {"severity", 2}}})}};
  turn.done(p, "Edit applied successfully.", {{"filediff", diff}, {"diagnostics", diagnostics}, {"diff", ""}},
            kDemoFile);

  json todos =
      json::array({{{"id", "1"}, {"content", "Read the project layout"}, {"status", "completed"}, {"priority", "high"}},
                   {{"id", "2"}, {"content", "Write the notes file"}, {"status", "completed"}, {"priority", "high"}},
                   {{"id", "3"}, {"content", "Edit the notes"}, {"status", "in_progress"}, {"priority", "medium"}},
                   {{"id", "4"}, {"content", "Ask for a review"}, {"status", "pending"}, {"priority", "medium"}},
                   {{"id", "5"}, {"content", "Summarise the changes"}, {"status", "pending"}, {"priority", "low"}}});
  p = turn.tool("todowrite", {{"todos", todos}});
  // Stored first and announced second, so a client that asks for the list on seeing the event gets
  // the new one.
  turn.app().store().put_todos(turn.session_id(), todos);
  turn.app().emit(dir, "todo.updated", {{"sessionID", turn.session_id()}, {"todos", todos}});
  turn.done(p, todos.dump(2), {{"todos", todos}}, "3 todos");

  task(turn, false);

  p = turn.tool("mcp_thing", {{"query", "configuration"}});
  turn.done(p, "3 pages match \"configuration\".", json::object(), "mcp_thing");

  p = turn.tool("read", {{"filePath", dir + "/missing.txt"}});
  // `fail` does not wait by itself as `done` does; without this step the running state would be
  // replaced at once.
  turn.step();
  turn.fail(p, "File not found: " + dir + "/missing.txt");
}

// Appends a line to the demo file, asking first unless edits are already allowed for this session.
// A rejection fails the call and returns normally, so the scripts after it still run.
void permission(Turn& turn) {
  const auto& dir = turn.directory();
  // A missing file counts as empty, and the edit then creates it. The new text is fixed before the
  // request goes out, so what the call shows as its input is what gets written.
  auto current = files::load(dir, kDemoFile).value_or(std::string());
  auto after = current + "\nAdded after asking for permission.\n";
  auto p = turn.tool("edit", {{"filePath", dir + "/" + kDemoFile}, {"oldString", current}, {"newString", after}});
  // Stands in for the answer when no question is needed, so that both ways meet at the same check
  // below.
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
    // Leaves the edit call open on purpose; Turn::finish ends it as aborted.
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

// Covers the variants a question can have: options with and without a description, one question
// that takes several choices, and a label outside ASCII.
json three_questions() {
  return json::array({{{"question", "Which language should the notes use?"},
                       {"header", "Language"},
                       {"options", json::array({{{"label", "English"}, {"description", "Plain English"}},
                                                {{"label", "Tiếng Việt"}}})}},
                      {{"question", "Which sections do you want?"},
                       {"header", "Sections"},
                       {"multiple", true},
                       {"options", json::array({{{"label", "Summary"}},
                                                {{"label", "Details"}, {"description", "One paragraph per file"}},
                                                {{"label", "Next steps"}}})}},
                      {{"question", "How long should it be?"},
                       {"header", "Length"},
                       {"options", json::array({{{"label", "Short"}}, {{"label", "Long"}}})}}});
}

json one_question() {
  return json::array({{{"question", "Which language should the notes use?"},
                       {"header", "Language"},
                       {"options", json::array({{{"label", "English"}, {"description", "Plain English"}},
                                                {{"label", "Tiếng Việt"}}})}}});
}

// Asks through a tool call and waits. The wait has three outcomes: no result means the turn was
// stopped, a null answer means the question was dismissed, and otherwise there is one list of
// chosen strings per question, in the order of the questions.
void question(Turn& turn, const json& questions) {
  auto p = turn.tool("question", {{"questions", questions}});
  json request = {{"id", ids::ascending("que")},
                  {"sessionID", turn.session_id()},
                  {"questions", questions},
                  {"tool", {{"messageID", turn.assistant()["id"]}, {"callID", p["callID"]}}}};
  turn.app().ask("question", turn.directory(), request, turn.run());
  auto answer = turn.run()->wait_answer(request["id"], turn.stop());
  if (!answer) throw Aborted{};
  // A dismissal is an answer, so it fails only this call and the turn goes on.
  if (answer->is_null()) {
    turn.fail(p, "The user dismissed this question.");
    return;
  }
  std::string output = "The user answered:";
  // Stops at the shorter of the two lists, so an answer with too few or too many entries is never
  // read out of range. With [["English"], ["Summary", "Details"], []] the lines end in "English",
  // "Summary, Details" and "(no answer)".
  for (std::size_t i = 0; i < questions.size() && i < answer->size(); ++i) {
    std::string joined;
    for (const auto& a : (*answer)[i]) joined += (joined.empty() ? "" : ", ") + a.get<std::string>();
    output += "\n- " + questions[i]["question"].get<std::string>() + " " + (joined.empty() ? "(no answer)" : joined);
  }
  turn.done(p, output, {{"answers", *answer}}, "Asked " + std::to_string(questions.size()) + " questions");
}

// Every built-in tool once failed, once running with its input and once still pending, then the turn
// holds (up to ten minutes) so that each state can be looked at; stopping the turn ends them.
void states(Turn& turn) {
  const auto& dir = turn.directory();
  const std::string file = dir + "/" + kDemoFile;
  // One input per tool. None of the calls is carried out: no file is touched, and the question
  // entry is only a tool part, without a request that somebody could answer.
  const std::vector<std::pair<std::string, json>> calls = {
      {"read", {{"filePath", file}, {"offset", 10}, {"limit", 50}}},
      {"list", {{"path", dir + "/src"}}},
      {"glob", {{"path", dir}, {"pattern", "**/*.md"}}},
      {"grep", {{"path", dir}, {"pattern", "Notes"}, {"include", "*.md"}}},
      {"webfetch", {{"url", "https://example.com/guide"}, {"format", "text"}}},
      {"bash", {{"command", "ls -la"}, {"description", "List the folder"}}},
      {"edit", {{"filePath", file}, {"oldString", "old line\n"}, {"newString", "new line\n"}}},
      {"write", {{"filePath", dir + "/notes/draft.md"}, {"content", "# Draft\n\nNot written yet.\n"}}},
      {"todowrite", {{"todos", json::array({{{"content", "Look at every card"}, {"status", "in_progress"}}})}}},
      {"question", {{"questions", one_question()}}},
      {"task", {{"subagent_type", "general"}, {"description", "Wait for the review"}}},
  };
  for (const auto& [name, input] : calls) {
    auto p = turn.tool(name, input);
    turn.fail(p, "Error: " + name + " failed: the scripted agent makes this call fail on purpose.");
  }
  // The returned parts can be ignored, because the Turn keeps its own copy of each open call and
  // closes them from there.
  for (const auto& [name, input] : calls) turn.tool(name, input);
  for (const auto& [name, input] : calls) turn.pending_tool(name);
  // In milliseconds. A stop ends the wait early by throwing; if the time runs out instead,
  // run_prompt goes on to its closing text, and Turn::finish closes the open calls either way.
  turn.pause(600000);
}

// Cycles through the 8 words and breaks the line after each 12th. The first line thus ends with
// word 11 % 8 = 3, "event", and the second begins with 12 % 8 = 4, "subscriber". Each word has
// exactly one separator, so streaming sends as many updates with text as `words` asks for; zero or
// less gives an empty text.
std::string long_text(int words) {
  static const char* vocabulary[] = {"stream", "reply", "token", "event", "subscriber", "server", "agent", "chunk"};
  std::string out;
  for (int i = 0; i < words; ++i) {
    out += vocabulary[i % 8];
    out += (i % 12 == 11) ? "\n" : " ";
  }
  return out;
}

// Searches on from the place of the last cut. Spaces around the word stay, so "a #echo b" keeps
// two. `word` must not be empty: an empty one would be found again and again at the same place,
// and the loop would not end.
std::string without_word(std::string text, const std::string& word) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
  return text;
}

std::string plain_reply(const std::string& text) {
  return "You wrote:\n\n" + quote(text) +
         "\n\nThis reply comes from the scripted agent of the zelvo-cli stand-in. Add #demo, #reasoning, #tools, "
         "#permission, #question, #retry or #error to a prompt to see a longer script.";
}

}  // namespace

void run_prompt(Turn& turn, const std::string& text, const Triggers& triggers) {
  std::optional<json> error;
  try {
    turn.status({{"type", "busy"}});
    if (triggers.retry) {
      // Without a given number of seconds the wait follows the stream delay: 20 ms gives 2000 ms,
      // and a delay of 0 gives the minimum of 100 ms.
      int wait = triggers.retry_seconds > 0 ? triggers.retry_seconds * 1000 : std::max(100, turn.delay() * 100);
      turn.status({{"type", "retry"},
                   {"attempt", 1},
                   {"message", "The scripted provider is overloaded (429). Trying again shortly."},
                   {"next", now_ms() + wait}});
      // Comes before begin, so a turn stopped during the retry has no assistant message and finish
      // skips that part.
      turn.pause(wait);
      turn.status({{"type", "busy"}});
    }
    // Must come before the scripts, whose parts carry the id of the message created here.
    turn.begin();
    if (triggers.reasoning) reasoning(turn);
    if (triggers.tools) tools(turn);
    if (triggers.task_permission) task(turn, true);
    if (triggers.realestate) realestate_tools(turn);
    // A command's text is held back until the end, where it takes the place of the plain reply, so
    // its tool calls come first.
    std::string answer;
    if (triggers.command == "listings") answer = listings_command(turn);
    if (triggers.command == "customers") answer = customers_command(turn);
    if (triggers.permission) permission(turn);
    if (triggers.question) question(turn, three_questions());
    if (triggers.question_one) question(turn, one_question());
    if (triggers.states) states(turn);
    // Wins over echo, a command's answer and a long text, but the scripts chosen above have
    // already run.
    if (triggers.error) {
      error = json{{"name", "APIError"},
                   {"data",
                    {{"message", "The scripted provider failed with status 500. Try again in a moment."},
                     {"statusCode", 500},
                     {"isRetryable", false}}}};
      turn.stream("text", "Starting the answer, but the provider ");
      turn.app().emit(turn.directory(), "session.error", {{"sessionID", turn.session_id()}, {"error", *error}});
    } else if (triggers.echo) {
      // Whole, as one update: a long text streamed word by word would send its every prefix.
      turn.write("text", without_word(text, "#echo"));
    } else {
      turn.stream("text", !answer.empty()           ? answer
                          : triggers.long_words > 0 ? long_text(triggers.long_words)
                                                    : plain_reply(text));
    }
  } catch (const Aborted&) {
    // Replaces an error set above, so a turn stopped while the failing text streams is recorded as
    // aborted.
    error = aborted_error();
  }
  // Outside the try, so it runs once for both a normal end and a stop. It does not wait and
  // therefore cannot throw Aborted itself.
  turn.finish(text, error);
}

void run_summary(Turn& turn) {
  std::optional<json> error;
  try {
    turn.status({{"type", "busy"}});
    turn.begin("compaction", true);
    turn.stream(
        "text",
        "## Summary\n\nThe session so far: the user asked for changes, the agent read the project and answered.");
  } catch (const Aborted&) {
    error = aborted_error();
  }
  // The empty source keeps the session's title as it is, because finish renames a session only
  // when given some text.
  turn.finish("", error);
}

}  // namespace zelvo::agent
