/*
 * Drives a real server over HTTP as a page would, and checks both what it streams and what it
 * stores. Each test starts its own server; the usual course is to connect an event reader, send a
 * prompt whose "#" words choose what the scripted reply does, answer whatever it asks, wait for
 * session.idle and then read the messages back. The reader has to be connected before the prompt
 * is sent, since the checks look at the turn's events from the first one on. Its list of events
 * keeps growing through a test, so waits for later turns count idle events from the start.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "test_client.hpp"

namespace zelvo::test {
namespace {

// Prompts the way the page does: its own message and part ids, then the reply from the stream.
struct Prompt {
  std::string message_id;
  std::string part_id;
};

// Returns once the server has accepted the prompt, not when the reply is done, so callers wait for
// events afterwards. The ids it made are handed back for matching against the echo and the stored
// records.
Prompt send_prompt(const Running& running, const std::string& session_id, const std::string& text, int n) {
  // Ids in the page's format, with a time part well ahead of the server's clock.
  char hex[13];
  // Twelve digits and the terminator fill the buffer: n = 1 gives f00100000000 and n = 2 gives
  // f00200000000, so a later prompt sorts after an earlier one. Keep n at or below 4095 (fff), as
  // a fourth digit would push out the last zero. Prompts on one server need different numbers,
  // even in different sessions, because a message id already used elsewhere is refused.
  std::snprintf(hex, sizeof hex, "f%03x00000000", n);
  Prompt p{std::string("msg_") + hex + "PageMadeAbcdef", std::string("prt_") + hex + "PageMadeAbcdef"};
  auto result = running.call("POST", "/session/" + session_id + "/message",
                             {{"messageID", p.message_id},
                              {"agent", "build"},
                              {"model", {{"providerID", "zelvo"}, {"modelID", "scripted"}}},
                              {"parts", json::array({{{"id", p.part_id}, {"type", "text"}, {"text", text}}})}});
  // GoogleTest's ASSERT macros need a function returning void, so a refused prompt is only
  // recorded as a failure here and the caller carries on.
  EXPECT_EQ(result.status, 200) << result.body;
  return p;
}

// Keeps the events of one session in the order they arrived. Events name their session in
// different places, so the lookup goes from the most direct one to the nested ones.
std::vector<json> of_session(const std::vector<json>& items, const std::string& sid) {
  std::vector<json> out;
  for (const auto& item : items) {
    const auto& p = item["payload"]["properties"];
    // Stays null for an event that names no session; null equals no id, so such an event is
    // dropped.
    json owner;
    if (p.contains("sessionID")) {
      owner = p["sessionID"];
    } else if (p.contains("info")) {
      // A message's info names the session it belongs to, while a session's own info has only its
      // id, which is then the owner.
      owner = p["info"].contains("sessionID") ? p["info"]["sessionID"] : p["info"]["id"];
    } else if (p.contains("part")) {
      owner = p["part"]["sessionID"];
    }
    if (owner == sid) out.push_back(item);
  }
  return out;
}

// Counts over everything received so far, not since the last wait. The second turn of a session
// therefore has to be awaited with count 2; with 1 the first turn's event would satisfy it at
// once.
bool idle(const std::vector<json>& items, const std::string& sid, int count = 1) {
  int seen = 0;
  for (const auto& item : items) {
    if (item["payload"]["type"] == "session.idle" && item["payload"]["properties"]["sessionID"] == sid) ++seen;
  }
  return seen >= count;
}

// Checks the whole course of a plain turn three ways: the order of the event types, the contents
// of chosen events, and what the server returns once the turn is over.
TEST(Agent, PlainPromptStreamsTheReplyInOrder) {
  Running running;
  auto sid = running.create_session()["id"].get<std::string>();
  // The session exists before the reader is opened, so the first of its events looked at below is
  // the echo of the prompt.
  EventReader events(running.port());
  auto prompt = send_prompt(running, sid, "How are you?", 1);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));
  auto mine = of_session(events.items, sid);

  // Collapse repeated part updates to see the shape of the sequence.
  std::vector<std::string> shape;
  for (const auto& item : mine) {
    std::string type = item["payload"]["type"];
    const auto& p = item["payload"]["properties"];
    if (type == "message.updated") type += ":" + p["info"]["role"].get<std::string>();
    if (type == "message.part.updated") type += ":" + p["part"]["type"].get<std::string>();
    if (type == "session.status") type += ":" + p["status"]["type"].get<std::string>();
    // Only neighbours are merged. A run of text updates becomes one entry, while the two assistant
    // updates stay apart because the parts come between them.
    if (shape.empty() || shape.back() != type) shape.push_back(type);
  }
  // The assistant message appears twice, first when the reply is opened and again when it is
  // completed. The user message also returns near the end, now carrying the title checked further
  // down.
  const std::vector<std::string> expected = {"message.updated:user",
                                             "message.part.updated:text",
                                             "session.status:busy",
                                             "message.updated:assistant",
                                             "message.part.updated:step-start",
                                             "message.part.updated:text",
                                             "message.part.updated:step-finish",
                                             "message.updated:assistant",
                                             "message.updated:user",
                                             "session.diff",
                                             "session.updated",
                                             "session.status:idle",
                                             "session.idle"};
  EXPECT_EQ(shape, expected);

  // The echo reuses the page's ids; the reply sorts after the user message and grows one part.
  EXPECT_EQ(mine[0]["payload"]["properties"]["info"]["id"], prompt.message_id);
  EXPECT_EQ(mine[1]["payload"]["properties"]["part"]["id"], prompt.part_id);
  // These indexes count in the full list, not the collapsed one, so they hold only while none of
  // the first four events is repeated.
  auto assistant = mine[3]["payload"]["properties"]["info"];
  // Ids are compared as text. The page's id carries a time ahead of the server's clock, so a reply
  // id built from that clock alone would sort before the prompt it answers.
  EXPECT_GT(assistant["id"].get<std::string>(), prompt.message_id);
  EXPECT_EQ(assistant["parentID"], prompt.message_id);
  // One id in the set at the end means that every text update of the reply went to the same part,
  // and the lengths show that its text never shrank on the way.
  std::set<std::string> text_part_ids;
  std::size_t last_length = 0;
  for (const auto& item : mine) {
    const auto& p = item["payload"]["properties"];
    if (item["payload"]["type"] == "message.part.updated" && p["part"]["type"] == "text" &&
        p["part"]["messageID"] == assistant["id"]) {
      text_part_ids.insert(p["part"]["id"]);
      auto length = p["part"]["text"].get<std::string>().size();
      EXPECT_GE(length, last_length);
      last_length = length;
    }
  }
  EXPECT_EQ(text_part_ids.size(), 1u);
  // Counted from the end, because the number of text updates before it varies: the last six are
  // the completed assistant message, the user message, session.diff, session.updated, the idle
  // status and session.idle. An event added to the end of a turn shifts both this index and the
  // next one.
  auto completed = mine[mine.size() - 6]["payload"]["properties"]["info"];
  EXPECT_TRUE(completed["time"]["completed"].is_number());
  EXPECT_GT(completed["tokens"]["output"].get<int>(), 0);
  EXPECT_TRUE(completed["cost"].is_number());
  EXPECT_TRUE(completed["tokens"]["cache"].contains("read"));
  EXPECT_EQ(mine[mine.size() - 5]["payload"]["properties"]["info"]["summary"]["title"], "How are you?");

  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["info"]["id"], prompt.message_id);
  EXPECT_EQ(messages[0]["parts"][0]["id"], prompt.part_id);
  auto reply = messages[1]["parts"].dump();
  EXPECT_NE(reply.find("> How are you?"), std::string::npos);
  EXPECT_EQ(running.call("GET", "/session/" + sid).json_body()["title"], "How are you?");
  // An idle session is left out of the status list rather than shown as idle, so an empty answer
  // means that nothing is working.
  EXPECT_TRUE(running.call("GET", "/session/status").json_body().empty());
}

// The reply quotes the prompt's first 400 bytes; where they end inside a character, the quote ends before
// it. Cut inside, the reply could not be stored and the turn failed, leaving the reply unfinished.
TEST(Agent, AQuotedPromptIsCutBetweenCharacters) {
  Running running;
  auto sid = running.create_session()["id"].get<std::string>();
  EventReader events(running.port());
  send_prompt(running, sid, std::string(398, 'x') + "ệệ", 1);  // the 400th byte is the middle of "ệ"
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));

  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1]["info"]["time"]["completed"].is_number());
  EXPECT_FALSE(messages[1]["info"].contains("error"));
  std::string reply;
  for (const auto& part : messages[1]["parts"])
    if (part["type"] == "text") reply = part["text"];
  // Only two of the three bytes of the first "ệ" fit into 400, so the quote falls back to the 398
  // letters. The blank line straight after them proves that no piece of the character was left
  // behind.
  EXPECT_NE(reply.find("> " + std::string(398, 'x') + "\n\nThis reply"), std::string::npos) << reply;
}

// With "#echo" the reply is the prompt's own text, sent whole instead of streamed. The stored
// parts show that nothing was lost, and the events show that it came in a single update.
TEST(Agent, EchoRepliesWithThePromptWholeInOneUpdate) {
  Running running;
  auto sid = running.create_session()["id"].get<std::string>();
  EventReader events(running.port());
  // Grown past 100,000 bytes, so that a reply streamed in pieces would show up as more than one
  // update.
  std::string table = "| a | b |\n|---|---|\n";
  while (table.size() < 100'000) table += "| `x` | $y$ |\n";
  send_prompt(running, sid, table + "\n#echo", 1);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));

  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  ASSERT_EQ(messages.size(), 2u);
  std::vector<std::string> texts;
  for (const auto& part : messages[1]["parts"])
    if (part["type"] == "text") texts.push_back(part["text"]);
  // The word "#echo" is gone but the newline before it stays. Comparing whole lists also demands
  // that the reply has exactly one text part.
  EXPECT_EQ(texts, std::vector<std::string>{table + "\n"});
  int updates = 0;
  for (const auto& item : of_session(events.items, sid)) {
    const auto& p = item["payload"]["properties"];
    // The prompt's own text part is announced by the same event type, so the message id is needed
    // to count the reply's updates alone.
    if (item["payload"]["type"] == "message.part.updated" && p["part"]["type"] == "text" &&
        p["part"]["messageID"] == messages[1]["info"]["id"])
      ++updates;
  }
  EXPECT_EQ(updates, 1);
}

// Goes through the ways a prompt can be refused, checking the status and, for the cases in the
// table, the error name that a client sees.
TEST(Agent, PromptErrors) {
  Running running;
  auto sid = running.create_session()["id"].get<std::string>();
  struct Case {
    json body;
    int status;
    std::string name;
  };
  // In turn: a message id that starts with "ses_" instead of "msg_", a part id that starts with
  // "msg_" instead of "prt_", and a model that its provider does not have.
  const std::vector<Case> cases = {
      {{{"messageID", "ses_wrongprefix"}, {"parts", json::array()}}, 400, "UnknownError"},
      {{{"parts", json::array({{{"id", "msg_wrong"}, {"type", "text"}, {"text", "x"}}})}}, 400, "UnknownError"},
      {{{"model", {{"providerID", "zelvo"}, {"modelID", "nope"}}}, {"parts", json::array()}},
       400,
       "ProviderModelNotFoundError"},
  };
  for (const auto& c : cases) {
    auto result = running.call("POST", "/session/" + sid + "/message", c.body);
    EXPECT_EQ(result.status, c.status) << result.body;
    EXPECT_EQ(result.json_body()["name"], c.name);
  }
  // The failure word: a 500, and nothing stored.
  auto fresh = running.create_session()["id"].get<std::string>();
  // Sent to a session with no messages yet, so the count of 0 below proves that neither the prompt
  // nor a reply was kept.
  auto failed = running.call("POST", "/session/" + fresh + "/message",
                             {{"parts", json::array({{{"type", "text"}, {"text", "fail #http-500 please"}}})}});
  EXPECT_EQ(failed.status, 500) << failed.body;
  EXPECT_EQ(running.call("GET", "/session/" + fresh + "/message").json_body().size(), 0u);
  EXPECT_EQ(running.call("POST", "/session/ses_none/message", {{"parts", json::array()}}).status, 404);
  // A message id already used by another session is refused rather than moved.
  auto other = running.create_session()["id"].get<std::string>();
  auto used = send_prompt(running, sid, "x", 9);
  // The id is well formed and new to this session; the only thing wrong with it is that the first
  // session already has it.
  auto again = running.call("POST", "/session/" + other + "/message",
                            {{"messageID", used.message_id}, {"parts", json::array()}});
  EXPECT_EQ(again.status, 400) << again.body;
}

// Runs the longest script and answers its two requests on the way, the permission with "once" and
// the question with a rejection. Both must be settled before the wait for idle. After that the
// tool calls, the sub-agent's session, the project file and the session's diff are checked against
// each other.
TEST(Agent, FullScriptWithPermissionOnceAndQuestionRejected) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "Show everything #demo #permission #question", 1);

  auto asked = events.wait_event("permission.asked");
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)["permission"], "edit");
  EXPECT_EQ((*asked)["sessionID"], sid);
  // The request points at the message and the call it belongs to, which a page needs to show it in
  // the right place.
  ASSERT_TRUE((*asked)["tool"].contains("messageID") && (*asked)["tool"].contains("callID"));
  auto pending = running.call("GET", "/permission").json_body();
  ASSERT_EQ(pending.size(), 1u);
  auto permission_id = (*asked)["id"].get<std::string>();
  EXPECT_EQ(running.call("POST", "/session/" + sid + "/permissions/" + permission_id, {{"response", "once"}}).status,
            200);
  auto replied = events.wait_event("permission.replied");
  ASSERT_TRUE(replied);
  EXPECT_EQ((*replied)["requestID"], permission_id);
  // The same answer again gets a 404: a permission is gone once it has been answered.
  EXPECT_EQ(running.call("POST", "/session/" + sid + "/permissions/" + permission_id, {{"response", "once"}}).status,
            404);

  auto question = events.wait_event("question.asked");
  ASSERT_TRUE(question);
  ASSERT_EQ((*question)["questions"].size(), 3u);
  int multiple = 0;
  for (const auto& q : (*question)["questions"]) multiple += q.value("multiple", false) ? 1 : 0;
  // Exactly one of the three questions accepts several choices; a question without the field
  // counts as single choice.
  EXPECT_EQ(multiple, 1);
  EXPECT_EQ(running.call("GET", "/question").json_body().size(), 1u);
  auto question_id = (*question)["id"].get<std::string>();
  EXPECT_EQ(running.call("POST", "/question/" + question_id + "/reject").status, 200);
  // Matched by id, so that only the rejection of this very question ends the wait.
  ASSERT_TRUE(events.wait_event("question.rejected", [&](const json& p) { return p["requestID"] == question_id; }));
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));

  // Final state of every tool call of the parent session, by tool.
  std::map<std::string, json> last;
  std::string child_session;
  for (const auto& item : events.items) {
    if (item["payload"]["type"] != "message.part.updated") continue;
    const auto& part = item["payload"]["properties"]["part"];
    if (part["type"] != "tool") continue;
    // A tool part from another session belongs to the sub-agent that the task call started. It is
    // kept out of the parent's calls, but its session id is remembered for comparison with what
    // the task reports.
    if (part["sessionID"] != sid) {
      child_session = part["sessionID"];
      continue;
    }
    last[part["id"]] = part;
  }
  // The map is walked in order of part id, so calls of the same tool are listed in that order, and
  // index 0 below means the call with the lowest id.
  std::map<std::string, std::vector<json>> by_tool;
  for (auto& [id, part] : last) by_tool[part["tool"]].push_back(part);
  for (auto tool : {"read", "list", "glob", "grep", "webfetch", "bash", "write", "edit", "todowrite", "task",
                    "mcp_thing", "question"}) {
    EXPECT_TRUE(by_tool.count(tool)) << tool;
  }
  EXPECT_NE(by_tool["bash"][0]["state"]["output"].get<std::string>().find("```"), std::string::npos);
  auto edits = by_tool["edit"];
  ASSERT_EQ(edits.size(), 2u);
  for (const auto& e : edits) {
    // Both edits complete, including the one that had to ask, because its permission was granted.
    EXPECT_EQ(e["state"]["status"], "completed");
    EXPECT_TRUE(e["state"]["metadata"]["filediff"].contains("additions"));
  }
  EXPECT_TRUE(edits[0]["state"]["metadata"]["diagnostics"].is_object());
  int done = 0;
  // Each comparison adds 1 or 0, so done ends as the number of completed items, 2 out of the 5 in
  // the list.
  for (const auto& t : by_tool["todowrite"][0]["state"]["metadata"]["todos"]) done += t["status"] == "completed";
  EXPECT_EQ(done, 2);
  EXPECT_EQ(by_tool["todowrite"][0]["state"]["metadata"]["todos"].size(), 5u);
  auto task_meta = by_tool["task"][0]["state"]["metadata"];
  // Ties the two sides together: the session named by the task call is the one whose tool parts
  // were seen in the stream, and the next lines check that its parent is this session.
  EXPECT_EQ(task_meta["sessionId"], child_session);
  EXPECT_EQ(task_meta["summary"].size(), 3u);
  EXPECT_EQ(running.call("GET", "/session/" + child_session).json_body()["parentID"], sid);
  bool failed_read = false;
  // The script includes a read that fails, so one failed call must not keep the rest of the turn
  // from finishing.
  for (const auto& r : by_tool["read"])
    failed_read = failed_read || (r["state"]["status"] == "error" && r["state"]["error"].is_string());
  EXPECT_TRUE(failed_read);
  // A rejected question ends its call in error, whereas an answered one ends it as completed.
  EXPECT_EQ(by_tool["question"][0]["state"]["status"], "error");

  auto types = types_of(events.items);
  for (auto type : {"todo.updated", "session.diff", "file.watcher.updated"})
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
  bool reasoning_heading = false;
  for (const auto& item : events.items) {
    const json* part = part_of(item);
    // Every reasoning update overwrites the flag, so the last one decides. Searching backwards
    // from position 0 can match only at the start, so the text has to open with bold markup.
    if (part && part->value("type", "") == "reasoning") reasoning_heading = part->value("text", "").rfind("**", 0) == 0;
  }
  EXPECT_TRUE(reasoning_heading);

  // The edits changed a file inside the project, and the session records the change.
  std::ifstream file(running.project.path + "/zelvo-demo.md");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("Added after asking for permission."), std::string::npos);
  auto diff = running.call("GET", "/session/" + sid + "/diff").json_body();
  // The diff lists a file once however many calls changed it, and the file count in the session's
  // summary has to agree.
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff[0]["file"], "zelvo-demo.md");
  EXPECT_EQ(running.call("GET", "/session/" + sid).json_body()["summary"]["files"], 1);
  EXPECT_EQ(running.call("GET", "/session/" + sid + "/todo").json_body().size(), 5u);
}

// The counterpart of the full script: here the permission is refused and the question answered. It
// also checks that a malformed answer is turned down without using up the request it was meant
// for.
TEST(Agent, QuestionAnsweredAndPermissionRejected) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  // Known content is written first, so that an untouched file can be told from one that was never
  // there. The temporary stream is closed at the end of the statement, which puts the text on disk
  // before the prompt is sent.
  std::ofstream(running.project.path + "/zelvo-demo.md") << "before\n";
  send_prompt(running, sid, "#permission #question", 1);
  auto asked = events.wait_event("permission.asked");
  ASSERT_TRUE(asked);
  EXPECT_EQ(running
                .call("POST", "/session/" + sid + "/permissions/" + (*asked)["id"].get<std::string>(),
                      {{"response", "bogus"}})
                .status,
            400);
  // The permission is still open after the bogus answer. This is the second route for answering
  // it, where the field is called "reply" instead of "response".
  EXPECT_EQ(
      running.call("POST", "/permission/" + (*asked)["id"].get<std::string>() + "/reply", {{"reply", "reject"}}).status,
      200);
  auto question = events.wait_event("question.asked");
  ASSERT_TRUE(question);
  auto qid = (*question)["id"].get<std::string>();
  // The answers have to be a list; after this refusal the question is still open and takes the
  // proper answer below.
  EXPECT_EQ(running.call("POST", "/question/" + qid + "/reply", {{"answers", "no"}}).status, 400);
  // One list per question, in the order asked: one choice, then two, then an empty list for a
  // question left without an answer. The event and the stored call must both return it unchanged.
  json answers = json::array({json::array({"English"}), json::array({"Summary", "Details"}), json::array()});
  EXPECT_EQ(running.call("POST", "/question/" + qid + "/reply", {{"answers", answers}}).status, 200);
  auto replied = events.wait_event("question.replied");
  ASSERT_TRUE(replied);
  EXPECT_EQ((*replied)["answers"], answers);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));

  std::ifstream file(running.project.path + "/zelvo-demo.md");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "before\n");  // the rejected edit changed nothing
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  std::map<std::string, json> tools;
  // Keyed by tool name, so a second call of the same tool would replace the first.
  for (const auto& part : messages[1]["parts"]) {
    if (part["type"] == "tool") tools[part["tool"]] = part["state"];
  }
  // The refusal ends only its own call. The turn went on to ask the question and complete it.
  EXPECT_EQ(tools["edit"]["status"], "error");
  EXPECT_EQ(tools["question"]["status"], "completed");
  EXPECT_EQ(tools["question"]["metadata"]["answers"], answers);
}

// A retry is reported as a passing status, while a final error is reported as an event and also
// stored on the reply, which is completed all the same.
TEST(Agent, RetryStatusAndAssistantError) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "#retry #error", 1);
  // The filter is needed because the same event type also reports busy and idle.
  auto retry = events.wait_event("session.status", [](const json& p) { return p["status"]["type"] == "retry"; });
  ASSERT_TRUE(retry);
  EXPECT_EQ((*retry)["status"]["attempt"], 1);
  EXPECT_TRUE((*retry)["status"]["message"].is_string());
  EXPECT_TRUE((*retry)["status"]["next"].is_number());
  auto error = events.wait_event("session.error");
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)["sessionID"], sid);
  EXPECT_EQ((*error)["error"]["name"], "APIError");
  // A turn that fails still has to end in idle, or a page would show the session as working for
  // good.
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  EXPECT_TRUE(messages[1]["info"]["error"]["data"]["message"].is_string());
  EXPECT_TRUE(messages[1]["info"]["time"]["completed"].is_number());
}

// Stops a turn in two different positions, in the middle of streaming text and while blocked on a
// permission, and expects the same finished records from both.
TEST(Agent, AbortStopsAtOnceAndLeavesConsistentRecords) {
  Running running;
  EventReader events(running.port());
  struct Case {
    std::string text;
    std::string wait_type;
  };
  int n = 0;
  for (const Case& c : {Case{"#long:100000", "message.part.updated"}, Case{"#permission", "permission.asked"}}) {
    auto sid = running.create_session()["id"].get<std::string>();
    // Both cases share one server, so each prompt gets its own number and with it an unused
    // message id.
    auto prompt = send_prompt(running, sid, c.text, ++n);
    ASSERT_TRUE(events.wait_event(c.wait_type, [&](const json& p) {
      // The prompt's own text part is announced as well. Leaving out its message id makes sure
      // that the reply has begun before the abort is sent.
      if (p.contains("part")) return p["part"]["sessionID"] == sid && p["part"]["messageID"] != prompt.message_id;
      return p["sessionID"] == sid;
    }));
    // The status list is keyed by session id. Seeing busy here proves that the abort below hits a
    // turn that is still at work.
    EXPECT_EQ(running.call("GET", "/session/status").json_body()[sid]["type"], "busy");
    // Undoing is refused while the turn still works.
    EXPECT_EQ(running.call("POST", "/session/" + sid + "/revert", {{"messageID", prompt.message_id}}).status, 400);
    EXPECT_EQ(running.call("POST", "/session/" + sid + "/abort").json_body(), true);
    // Unstopped, either script would run for minutes.
    ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }, 5s)) << c.text;

    auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
    ASSERT_EQ(messages.size(), 2u) << c.text << messages.dump();
    auto info = messages[1]["info"];
    EXPECT_EQ(info["error"]["name"], "MessageAbortedError");
    EXPECT_TRUE(info["time"]["completed"].is_number());
    for (const auto& part : messages[1]["parts"]) {
      if (part["type"] == "tool") {
        EXPECT_NE(part["state"]["status"], "running");
      }
    }
    // Stopping the turn also withdraws the permission it was waiting for, so no request is left
    // that nobody could use.
    EXPECT_TRUE(running.call("GET", "/permission").json_body().empty());
  }
}

// The script holds a call of every listed tool in each of three states at once, and the abort must
// then clear both unfinished states.
TEST(Agent, StatesScriptHoldsEveryBuiltInToolUntilStopped) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "#states", 1);
  const std::vector<std::string> tools = {"read", "list",  "glob",      "grep",     "webfetch", "bash",
                                          "edit", "write", "todowrite", "question", "task"};
  // Asks the server for the stored parts instead of going through the events. Until the reply
  // exists there are fewer than two messages, and the empty map simply lets the wait go on.
  auto count = [&](const std::string& status) {
    std::map<std::string, int> by_tool;
    auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
    if (messages.size() < 2) return by_tool;
    for (const auto& part : messages[1]["parts"]) {
      if (part["type"] == "tool" && part["state"]["status"] == status) ++by_tool[part["tool"]];
    }
    return by_tool;
  };
  // The last calls it starts are left pending, one per tool.
  ASSERT_TRUE(events.wait_until([&] { return count("pending").size() == tools.size(); }, 20s));
  // The pending calls come last, so when all 11 tools have one, the failed and running calls are
  // already there.
  for (const auto& status : {"error", "running", "pending"}) {
    auto by_tool = count(status);
    // Looking up a tool without a call gives 0, so a missing call fails this check just as a
    // duplicate does.
    for (const auto& tool : tools) EXPECT_EQ(by_tool[tool], 1) << tool << " " << status;
  }
  EXPECT_EQ(running.call("GET", "/session/status").json_body()[sid]["type"], "busy");
  EXPECT_EQ(running.call("POST", "/session/" + sid + "/abort").json_body(), true);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }, 5s));
  EXPECT_TRUE(count("running").empty());
  EXPECT_TRUE(count("pending").empty());
}

// "#retry:3" sets the length of the wait before the retry, and "#question-one" asks a single
// question in place of three.
TEST(Agent, SingleQuestionAndALongerRetry) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "#retry:3 #question-one", 1);
  auto retry = events.wait_event("session.status", [](const json& p) { return p["status"]["type"] == "retry"; });
  ASSERT_TRUE(retry);
  // The status carries the moment of the next try in milliseconds since the epoch, so subtracting
  // the current time gives what is left of the wait. If the event is read 40 ms after a wait of
  // 3000 was set, 2960 remain; up to a second of delay is tolerated.
  auto wait = (*retry)["status"]["next"].get<long long>() -
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
  EXPECT_GT(wait, 2000);
  EXPECT_LE(wait, 3000);
  // The question comes only after the retry has been waited out, hence the longer limit.
  auto question = events.wait_event("question.asked", nullptr, 10s);
  ASSERT_TRUE(question);
  ASSERT_EQ((*question)["questions"].size(), 1u);
  EXPECT_FALSE((*question)["questions"][0].value("multiple", false));
  json answers = json::array({json::array({"My own words"})});
  EXPECT_EQ(running.call("POST", "/question/" + (*question)["id"].get<std::string>() + "/reply", {{"answers", answers}})
                .status,
            200);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));
  for (const auto& part : running.call("GET", "/session/" + sid + "/message").json_body()[1]["parts"]) {
    if (part["type"] == "tool") {
      EXPECT_EQ(part["state"]["status"], "completed");
      EXPECT_EQ(part["state"]["metadata"]["answers"], answers);
    }
  }
}

// A revert only marks a point in the session and can be taken back. It is the next prompt that
// removes the messages from that point on.
TEST(Agent, RevertThenPromptRemovesTheUndoneTurns) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "first", 1);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, 1); }));
  auto second = send_prompt(running, sid, "second", 2);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, 2); }));
  // Two turns of a prompt and a reply each. The revert has to leave all four stored, otherwise it
  // could not be undone.
  ASSERT_EQ(running.call("GET", "/session/" + sid + "/message").json_body().size(), 4u);

  auto reverted = running.call("POST", "/session/" + sid + "/revert", {{"messageID", second.message_id}});
  ASSERT_EQ(reverted.status, 200);
  EXPECT_EQ(reverted.json_body()["revert"]["messageID"], second.message_id);
  EXPECT_FALSE(running.call("POST", "/session/" + sid + "/unrevert").json_body().contains("revert"));
  // Set again after the undo, so that the third prompt finds a revert in place. The failed request
  // on the next line must not disturb it.
  running.call("POST", "/session/" + sid + "/revert", {{"messageID", second.message_id}});
  EXPECT_EQ(running.call("POST", "/session/" + sid + "/revert", {{"messageID", "msg_none"}}).status, 404);

  auto third = send_prompt(running, sid, "third", 3);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, 3); }));
  std::vector<std::string> removed;
  for (const auto& item : events.items) {
    if (item["payload"]["type"] == "message.removed") removed.push_back(item["payload"]["properties"]["messageID"]);
  }
  // Counted over the whole stream, so the two reverts must not have sent removals of their own.
  // The two are the second prompt and its reply.
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0], second.message_id);
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  // Four again, but now the first turn and the third. The new prompt takes the place of the
  // removed one at index 2, and the revert mark is gone.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2]["info"]["id"], third.message_id);
  EXPECT_FALSE(running.call("GET", "/session/" + sid).json_body().contains("revert"));
}

// Covers the three other ways to start work in a session: a shell command, a named command and a
// summary.
TEST(Agent, ShellCommandAndSummarize) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  auto shell = running.call("POST", "/session/" + sid + "/shell",
                            {{"agent", "build"},
                             {"model", {{"providerID", "zelvo"}, {"modelID", "scripted"}}},
                             {"command", "rm -rf /tmp/x"}});
  ASSERT_EQ(shell.status, 200);
  // The answer to the request already holds the finished call, so no event has to be awaited
  // before looking at it.
  auto tool = shell.json_body()["parts"][0];
  EXPECT_EQ(tool["tool"], "bash");
  EXPECT_EQ(tool["state"]["status"], "completed");
  EXPECT_EQ(tool["state"]["input"]["command"], "rm -rf /tmp/x");

  auto command = running.call(
      "POST", "/session/" + sid + "/command",
      {{"command", "review"}, {"arguments", "the diff"}, {"model", "zelvo/scripted"}, {"parts", json::array()}});
  ASSERT_EQ(command.status, 200);
  // The count is 2 here and 3 after the summary because the shell command is expected to end in an
  // idle event too.
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, 2); }));
  EXPECT_EQ(running.call("POST", "/session/" + sid + "/command", {{"command", "nope"}}).status, 400);

  EXPECT_EQ(
      running.call("POST", "/session/" + sid + "/summarize", {{"providerID", "zelvo"}, {"modelID", "scripted"}}).status,
      200);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, 3); }));
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  // A reply made by summarizing is marked with a plain true, unlike a user message, where summary
  // is an object with a title.
  EXPECT_EQ(messages.back()["info"]["summary"], true);
}

// An orderly stop in the middle of a reply must store at least as much text as any reader has been
// shown.
TEST(Agent, SigtermDuringAScriptLosesNothingWritten) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "#long:100000", 1);
  std::size_t seen = 0;
  // The length tells the reply from the prompt, whose own text part is announced too:
  // "#long:100000" is only 12 bytes, far below the 200 waited for.
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) {
    for (const auto& item : items) {
      const auto& p = item["payload"]["properties"];
      if (item["payload"]["type"] == "message.part.updated" && p["part"]["type"] == "text" &&
          p["part"]["sessionID"] == sid) {
        seen = std::max(seen, p["part"]["text"].get<std::string>().size());
      }
    }
    return seen > 200;
  }));
  running.server->signal(SIGTERM);
  // Exit code 0 shows that the server handled the signal and shut down by itself; being killed by
  // it would give another code.
  EXPECT_EQ(running.server->wait_exit(), 0);
  // The condition cannot become true, so this just collects events until the time is up.
  events.wait_for([](const auto&) { return false; }, 100ms);  // whatever was sent before the end
  // Measured again, because text sent between the first wait and the shutdown counts as shown as
  // well.
  for (const auto& item : events.items) {
    const auto& p = item["payload"]["properties"];
    if (item["payload"]["type"] == "message.part.updated" && p["part"]["type"] == "text" &&
        p["part"]["sessionID"] == sid) {
      seen = std::max(seen, p["part"]["text"].get<std::string>().size());
    }
  }
  running.restart();
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  ASSERT_EQ(messages.size(), 2u);
  std::size_t stored = 0;
  for (const auto& part : messages[1]["parts"]) {
    if (part["type"] == "text") stored = part["text"].get<std::string>().size();
  }
  // The stored text may be longer than what was seen, as something may be written without reaching
  // the reader, but it may not be shorter.
  EXPECT_GE(stored, seen);
  EXPECT_TRUE(messages[1]["info"]["time"]["completed"].is_number());
}

// Unlike an orderly stop, SIGKILL gives the server no chance to write anything, so the clean
// records found here can only come from the next start.
TEST(Agent, RepliesCutOffByAHardKillAreAbortedOnTheNextStart) {
  Running running;
  EventReader events(running.port());
  auto finished = running.create_session()["id"].get<std::string>();
  send_prompt(running, finished, "#tools", 1);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, finished); }));
  // This session finished before the kill and serves as the control: its messages must come back
  // exactly the same.
  auto before = running.call("GET", "/session/" + finished + "/message").json_body();

  // One reply waits on a permission with its edit call running, one streams text.
  auto waiting = running.create_session()["id"].get<std::string>();
  auto streaming = running.create_session()["id"].get<std::string>();
  send_prompt(running, waiting, "#permission", 2);
  send_prompt(running, streaming, "#long:100000", 3);
  // Both turns have to be well under way before the kill, the first with its edit held by the
  // permission, the second with reply text beyond the 12 bytes of its prompt.
  ASSERT_TRUE(events.wait_event("permission.asked", [&](const json& p) { return p["sessionID"] == waiting; }));
  ASSERT_TRUE(events.wait_event("message.part.updated", [&](const json& p) {
    return p["part"]["sessionID"] == streaming && p["part"]["type"] == "text" &&
           p["part"]["text"].get<std::string>().size() > 50;
  }));
  running.server->signal(SIGKILL);
  // A process ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
  ASSERT_EQ(running.server->wait_exit(), 128 + SIGKILL);

  running.restart();
  // Opened straight after the restart, and asking for everything after event 0, so a repair that
  // sent events would be noticed.
  EventReader replay(running.port(), {{"Last-Event-ID", "0"}});
  for (const auto& sid : {waiting, streaming}) {
    auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
    ASSERT_EQ(messages.size(), 2u) << messages.dump();
    auto info = messages[1]["info"];
    EXPECT_EQ(info["error"]["name"], "MessageAbortedError") << sid;
    EXPECT_TRUE(info["time"]["completed"].is_number()) << sid;
    for (const auto& part : messages[1]["parts"]) {
      if (part["type"] == "tool") {
        // The edit was still running when the server died, and it must not look as if it were
        // running now.
        EXPECT_EQ(part["state"]["status"], "error") << part.dump();
      }
    }
  }
  // The whole answer is compared, so even a changed time in a finished reply would show.
  EXPECT_EQ(running.call("GET", "/session/" + finished + "/message").json_body(), before);
  EXPECT_TRUE(running.call("GET", "/session/status").json_body().empty());
  // Repaired before serving, without events: a reader replaying everything sees none.
  replay.wait_for([](const auto&) { return false; }, 200ms);
  EXPECT_TRUE(replay.items.empty()) << replay.raw;
}

TEST(Agent, ASlowReaderIsCutOffWithoutHoldingBackTheOthers) {
  // A reader that keeps reading is never cut off, even one starved for a while on a busy machine:
  // the queue holds 8 MiB, well under the reply's 20 MiB that a reader that never reads must drop.
  Running running(
      std::map<std::string, std::string>{{"ZELVO_EVENT_QUEUE_BYTES", "8388608"}, {"ZELVO_STREAM_DELAY_MS", "0"}});
  auto sid = running.create_session()["id"].get<std::string>();
  EventReader slow(running.port(), {}, 4096);  // connected, then never read while the reply streams
  EventReader reader(running.port());
  // Neither reader parses its events. That keeps the healthy one quick enough for this amount of
  // data, and a search in the raw text is enough to find the end.
  reader.parse_items = false;
  slow.parse_items = false;
  auto is_idle = [](const std::string& text) { return text.find("\"session.idle\"") != std::string::npos; };
  send_prompt(running, sid, "#long:2500",
              1);  // about 20 MiB of events: more than the queue and the socket buffers hold
  // Kept outside the condition so that each call goes on where the last one stopped, instead of
  // searching all the earlier events again.
  std::size_t checked = 0;
  ASSERT_TRUE(reader.wait_until(
      [&] {
        for (; checked < reader.texts.size(); ++checked) {
          if (is_idle(reader.texts[checked])) return true;
        }
        return false;
      },
      30s));
  EXPECT_FALSE(reader.closed());

  // Only now is the slow connection read. It first yields what had been sent before the cut, and
  // then its end is noticed.
  slow.wait_until([] { return false; }, 2s);
  EXPECT_TRUE(slow.closed());
  // Having lost the rest of the stream, it must not have received the idle event, or it would have
  // been served to the end after all.
  EXPECT_FALSE(std::any_of(slow.texts.begin(), slow.texts.end(), is_idle));
  EXPECT_LT(slow.texts.size(), reader.texts.size());
}

// The permission is asked in the child session while the user looks at the parent. It is settled
// once by an answer given in the child and once by an abort of the parent, which has to reach down
// to the child.
TEST(Agent, TaskWhoseSubAgentWaitsOnAPermission) {
  Running running;
  EventReader events(running.port());
  for (const std::string answer : {"once", "abort"}) {
    auto sid = running.create_session()["id"].get<std::string>();
    send_prompt(running, sid, "#task-permission", answer == "once" ? 1 : 2);
    // There is no filter by session, so the second round relies on the reader moving past the
    // request it returned in the first. The parent check below would catch a stale one.
    auto asked = events.wait_event("permission.asked");
    ASSERT_TRUE(asked);
    auto child = (*asked)["sessionID"].get<std::string>();
    EXPECT_EQ(running.call("GET", "/session/" + child).json_body()["parentID"], sid);
    // The task call names the child session, so the page can find the waiting call there.
    std::optional<json> task;
    for (const auto& item : events.items) {
      const json* part = part_of(item);
      // Later updates replace earlier ones, leaving the newest state of the parent's task call at
      // the time the permission was asked.
      if (part && part->value("sessionID", "") == sid && part->value("tool", "") == "task") task = *part;
    }
    ASSERT_TRUE(task);
    EXPECT_EQ((*task)["state"]["metadata"]["sessionId"], child);
    auto child_messages = running.call("GET", "/session/" + child + "/message").json_body();
    // The request comes from the child's latest message, so a page that opens the child finds the
    // waiting call at its end.
    EXPECT_EQ(child_messages.back()["info"]["id"], (*asked)["tool"]["messageID"]);

    if (answer == "once") {
      EXPECT_EQ(running
                    .call("POST", "/session/" + child + "/permissions/" + (*asked)["id"].get<std::string>(),
                          {{"response", "once"}})
                    .status,
                200);
    } else {
      // Sent to the parent, although it is the child that is blocked.
      running.call("POST", "/session/" + sid + "/abort");
    }
    ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));
    EXPECT_TRUE(running.call("GET", "/permission").json_body().empty());
    EXPECT_TRUE(running.call("GET", "/session/status").json_body().empty());  // the child is idle too
    // The edit that asked is the last part of the child's last message. It completes when allowed
    // and ends in error when the parent is stopped.
    auto edit = running.call("GET", "/session/" + child + "/message").json_body().back()["parts"].back();
    EXPECT_EQ(edit["tool"], "edit");
    EXPECT_EQ(edit["state"]["status"], answer == "once" ? "completed" : "error");
  }
}

// A session is deleted in the middle of a reply that would go on for minutes. The checks follow
// directly, with no wait, so the turn has to be over by the time the request is answered.
TEST(Agent, DeletingAWorkingSessionStopsItsTurnFirst) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  send_prompt(running, sid, "#long:100000", 1);
  // Any status of this session will do: it shows that the turn has started and that the delete
  // really meets a working session.
  ASSERT_TRUE(events.wait_event("session.status", [&](const json& p) { return p["sessionID"] == sid; }));
  EXPECT_EQ(running.call("DELETE", "/session/" + sid).status, 200);
  EXPECT_EQ(running.call("GET", "/session/" + sid).status, 404);
  EXPECT_EQ(running.call("GET", "/session/" + sid + "/message").status, 404);
  EXPECT_TRUE(running.call("GET", "/session/status").json_body().empty());
  ASSERT_TRUE(events.wait_event("session.deleted"));
}

// Runs four tools on the real-estate data and compares each result with what the server's own
// endpoints say about the same records.
TEST(Agent, RealEstateScriptQueriesLooksUpUpdatesAndMatches) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  // Both records are fetched before the prompt. The script takes the customer out of the "new"
  // status, so the same query would no longer find that customer afterwards.
  auto before = running.call("GET", "/zelvo/clients?status=new&limit=1").json_body()["data"][0];
  auto listing = running.call("GET", "/zelvo/listings?status=active&category=sale&limit=1").json_body()["data"][0];
  send_prompt(running, sid, "#realestate", 1);
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid); }));

  // The customer update is a real change: stored, and told to the page like any other.
  auto changed = events.wait_event("zelvo.client.changed");
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["id"], before["id"]);
  EXPECT_EQ((*changed)["action"], "updated");
  auto after = running.call("GET", "/zelvo/clients/" + before["id"].dump()).json_body();
  EXPECT_EQ(after["status"], "negotiating");
  EXPECT_EQ(after["readiness"], "hot");
  // The update touches only the status and the readiness; the fields it does not mention keep
  // their values.
  EXPECT_EQ(after["name"], before["name"]);
  EXPECT_EQ(after["tags"], before["tags"]);

  std::map<std::string, json> calls;
  auto messages = running.call("GET", "/session/" + sid + "/message").json_body();
  for (const auto& part : messages[1]["parts"]) {
    if (part["type"] == "tool") calls[part["tool"].get<std::string>()] = part["state"];
  }
  // One entry per tool name, so four means that database, listing, client and match were all
  // called.
  ASSERT_EQ(calls.size(), 4u);
  for (const auto& [tool, state] : calls) EXPECT_EQ(state["status"], "completed") << tool << ": " << state.dump();
  EXPECT_NE(calls["database"]["input"]["sql"].get<std::string>().find("FROM `listing`"), std::string::npos);
  // The table must open the output: its headings (district, number of listings, average price in
  // billions), the separator, and the start of at least one row.
  EXPECT_EQ(
      calls["database"]["output"].get<std::string>().rfind("| Quận | Số tin | Giá TB (tỷ) |\n|---|---|---|\n| ", 0),
      0u);
  EXPECT_EQ(calls["listing"]["metadata"]["title"], listing["code"]);
  EXPECT_NE(calls["listing"]["output"].get<std::string>().find("| Giá | "), std::string::npos);
  EXPECT_EQ(calls["client"]["metadata"]["title"], before["name"]);
  // A changed field is a row with its label, the old value and the new one; here the status goes
  // from new to negotiating.
  EXPECT_NE(calls["client"]["output"].get<std::string>().find("| Trạng thái | Mới | Đang thương lượng |"),
            std::string::npos);
  EXPECT_EQ(calls["match"]["metadata"]["title"], before["name"]);
  // The endpoint is asked after the turn, so both counts are based on the customer as updated.
  EXPECT_EQ(calls["match"]["metadata"]["count"],
            running.call("GET", "/zelvo/clients/" + before["id"].dump() + "/matches").json_body()["data"].size());
}

// "/listings" and "/customers" are answered with what they name: the newest records as the listing
// and client tools' tables, which the page draws as its real-estate cards.
TEST(Agent, RealEstateCommandsAnswerWithTheirRecords) {
  Running running;
  EventReader events(running.port());
  auto sid = running.create_session()["id"].get<std::string>();
  auto listed = running.call("GET", "/command").json_body().dump();
  struct Case {
    std::string command, tool, title, first_row;
  };
  auto newest_listing = running.call("GET", "/zelvo/listings?limit=1").json_body()["data"][0];
  auto newest_client = running.call("GET", "/zelvo/clients?limit=1").json_body()["data"][0];
  // The titles give the size of the whole collection, 250 listings and 60 customers in the
  // starting data, while the table shows only the newest ones.
  const std::vector<Case> cases = {
      {"listings", "listing", "250 tin", "| " + newest_listing["code"].get<std::string>() + " |"},
      {"customers", "client", "60 khách hàng", "| " + newest_client["name"].get<std::string>() + " |"},
  };
  int turns = 0;
  for (const auto& c : cases) {
    EXPECT_NE(listed.find("\"" + c.command + "\""), std::string::npos) << c.command;
    auto answer = running.call("POST", "/session/" + sid + "/command",
                               {{"command", c.command}, {"arguments", ""}, {"model", "zelvo/scripted"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Both commands run in the same session, so the second has to wait for the second idle event.
    ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return idle(items, sid, turns + 1); }));
    ++turns;
    auto reply = running.call("GET", "/session/" + sid + "/message").json_body().back();
    std::vector<json> tools;
    for (const auto& part : reply["parts"])
      if (part["type"] == "tool") tools.push_back(part);
    ASSERT_EQ(tools.size(), 1u) << c.command;
    const auto& state = tools[0]["state"];
    EXPECT_EQ(tools[0]["tool"], c.tool);
    EXPECT_EQ(state["status"], "completed");
    EXPECT_EQ(state["metadata"]["title"], c.title);
    auto output = state["output"].get<std::string>();
    // The line break in front makes sure that the code or name stands in the first column of a
    // row.
    EXPECT_NE(output.find("\n" + c.first_row), std::string::npos) << output;
    int lines = 0;  // the header and the rows
    // Counts the lines that start with "| ". The separator starts with "|-" and is left out, so
    // the header and ten rows give 11.
    for (auto at = output.find("\n| "); at != std::string::npos; at = output.find("\n| ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1 + 10) << output;
  }
}

}  // namespace
}  // namespace zelvo::test
