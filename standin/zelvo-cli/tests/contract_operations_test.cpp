/*
 * Sends HTTP requests to one running server and checks the status, headers, JSON shape and events
 * that come back. The server and its project folder are started once for the suite and shared
 * through a static pointer, so sessions, provider connections and files left by one test are still
 * there for the next. Ordinary requests go through the fixture's call helper, those that set Host
 * or ask for a CORS preflight use http with the port, and error answers are checked by
 * expect_error. Event tests open an EventReader before they cause the change, then wait for the
 * matching event.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "test_client.hpp"

namespace zelvo::test {
namespace {
namespace fs = std::filesystem;

class Operations : public ::testing::Test {
 protected:
  // googletest runs this once, before the first test of the suite, while it builds a new fixture
  // object for each test; that is why the server lives in a static member. The short heartbeat
  // lets EventStreamFraming see one within its 2 s wait.
  static void SetUpTestSuite() {
    running = new Running(std::map<std::string, std::string>{{"ZELVO_HEARTBEAT_MS", "100"}});
    auto& dir = running->project.path;
    fs::create_directories(dir + "/src/deep");
    std::ofstream(dir + "/src/main.ts") << "console.log('hi')\n";
    std::ofstream(dir + "/src/deep/config.ts") << "export {}\n";
    // The length is given because the data holds a zero byte: built from the pointer alone, the
    // string would end after the G with 4 bytes instead of 6. Binary mode keeps the bytes as they
    // are.
    std::ofstream(dir + "/logo.png", std::ios::binary) << std::string("\x89PNG\0\x01", 6);
  }
  static void TearDownTestSuite() {
    delete running;
    running = nullptr;
  }
  static Running* running;
  // Static, so a lambda on another thread can use it without capturing the fixture. The default
  // body is JSON null, which is a different value from the empty object some tests send.
  static HttpResult call(const std::string& method, const std::string& target, const json& body = nullptr,
                         std::map<std::string, std::string> headers = {}) {
    return running->call(method, target, body, std::move(headers));
  }
};
Running* Operations::running = nullptr;

// Checks the error shape shared by the operations: a name and a text under data.message. The
// checks are non-fatal, so a caller looping over cases goes on after a mismatch, and the raw body
// is printed with it.
void expect_error(const HttpResult& result, int status, const std::string& name = "UnknownError") {
  EXPECT_EQ(result.status, status) << result.body;
  auto body = result.json_body();
  EXPECT_EQ(body["name"], name) << result.body;
  EXPECT_TRUE(body["data"]["message"].is_string()) << result.body;
}

TEST_F(Operations, ReadOperationsAnswerTheShapesThePageReads) {
  struct Case {
    std::string target;
    std::vector<std::string> keys;  // members of an object answer; empty for a list
    bool list;
  };
  // An empty key list with list false, as for /vcs and /session/status, checks only that the
  // answer is not an array.
  const std::vector<Case> cases = {
      {"/global/health", {"healthy", "version"}, false},
      {"/path", {"state", "config", "worktree", "directory", "home"}, false},
      {"/project/current", {"id", "worktree"}, false},
      {"/project", {}, true},
      {"/vcs", {}, false},
      {"/config", {"model", "permission", "share"}, false},
      {"/provider", {"all", "connected", "default"}, false},
      {"/provider/auth", {"anthropic", "openai"}, false},
      {"/agent", {}, true},
      {"/command", {}, true},
      {"/mcp", {"docs", "browser", "github", "notes"}, false},
      {"/lsp", {}, true},
      {"/session", {}, true},
      {"/session/status", {}, false},
      {"/permission", {}, true},
      {"/question", {}, true},
      {"/pty", {}, true},
  };
  for (const auto& c : cases) {
    auto result = call("GET", c.target);
    ASSERT_EQ(result.status, 200) << c.target << " " << result.body;
    EXPECT_EQ(result.headers["content-type"], "application/json") << c.target;
    auto body = result.json_body();
    EXPECT_EQ(body.is_array(), c.list) << c.target;
    for (const auto& key : c.keys) EXPECT_TRUE(body.contains(key)) << c.target << " lacks " << key;
  }
  EXPECT_EQ(call("GET", "/global/health").json_body()["version"], "1.1.65");
  EXPECT_EQ(call("GET", "/path").json_body()["directory"], running->project.path);

  auto agents = call("GET", "/agent").json_body();
  auto has_agent = [&](auto pred) { return std::any_of(agents.begin(), agents.end(), pred); };
  // One matching agent is enough for each check, wherever it stands in the list. The const
  // operator[] needs its key to exist, so agents reached by these predicates must carry mode, and
  // hidden where it is read.
  EXPECT_TRUE(has_agent([](const json& a) { return a["mode"] == "primary" && !a["hidden"] && a.contains("model"); }));
  EXPECT_TRUE(has_agent([](const json& a) { return a["mode"] == "subagent"; }));
  EXPECT_TRUE(has_agent([](const json& a) { return a["hidden"] == true; }));
  auto commands = call("GET", "/command").json_body().dump();
  EXPECT_NE(commands.find("\"new\""), std::string::npos);
  EXPECT_NE(commands.find("\"compact\""), std::string::npos);
  auto mcp = call("GET", "/mcp").json_body();
  EXPECT_EQ(mcp["browser"]["status"], "failed");
  EXPECT_TRUE(mcp["browser"]["error"].is_string());
}

TEST_F(Operations, PreflightAndCors) {
  auto ok = http(running->port(), "OPTIONS", "/session", "",
                 {{"Origin", "korth://localhost"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(ok.status, 204);
  EXPECT_EQ(ok.headers["access-control-allow-origin"], "korth://localhost");
  EXPECT_EQ(ok.headers["access-control-allow-methods"], "GET, POST, PUT, PATCH, DELETE");
  EXPECT_EQ(ok.headers["access-control-allow-headers"], "content-type, x-quenra-directory, last-event-id");
  EXPECT_EQ(ok.headers.count("access-control-allow-credentials"), 0u);

  auto vite = call("GET", "/global/health", nullptr, {{"Origin", "http://localhost:1420"}});
  EXPECT_EQ(vite.status, 200);
  EXPECT_EQ(vite.headers["access-control-allow-origin"], "http://localhost:1420");
  EXPECT_EQ(call("GET", "/global/health").headers.count("access-control-allow-origin"), 0u);
}

TEST_F(Operations, RefusesForeignHostsAndOrigins) {
  // Needed so the first Host case has the right port and only a wrong name; the second has a wrong
  // port instead.
  auto port = std::to_string(running->port());
  struct Case {
    std::string method;
    std::map<std::string, std::string> headers;
  };
  const std::vector<Case> cases = {
      {"GET", {{"Host", "evil.example:" + port}}},
      {"GET", {{"Host", "127.0.0.1:1"}}},
      {"GET", {{"Origin", "http://evil.example"}}},
      {"POST", {{"Origin", "null"}}},
      {"OPTIONS", {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}}},
  };
  for (const auto& c : cases) {
    // The POST case carries a valid JSON body, so its 403 comes from the Origin and not from a
    // missing body.
    auto result = http(running->port(), c.method, "/session", c.method == "POST" ? "{}" : "", c.headers);
    expect_error(result, 403);
    EXPECT_EQ(result.headers.count("access-control-allow-origin"), 0u);
  }
}

TEST_F(Operations, WorkingDirectoryFromHeaderOrQuery) {
  // The space and the accented letters call for percent-encoding, so both the header and the query
  // must be decoded before the folder is looked up.
  auto accented = running->project.path + "/dự án";
  fs::create_directories(accented);
  auto encoded = uri_component(accented);
  EXPECT_EQ(call("GET", "/path", nullptr, {{"x-quenra-directory", encoded}}).json_body()["directory"], accented);
  EXPECT_EQ(call("GET", "/path?directory=" + encoded).json_body()["directory"], accented);
  EXPECT_EQ(
      call("GET", "/path", nullptr, {{"x-quenra-directory", running->project.path + "/src/"}}).json_body()["directory"],
      running->project.path + "/src");
  // Decodes to /no/such/place; a directory that does not exist is a bad request (400), not a
  // missing resource (404).
  expect_error(call("GET", "/session?directory=%2Fno%2Fsuch%2Fplace"), 400);
}

TEST_F(Operations, SessionsAreListedNewestFirstAndUpdated) {
  auto dir = running->project.path + "/src/deep";  // a folder of its own, so other tests' sessions stay out
  std::map<std::string, std::string> in_dir{{"x-quenra-directory", dir}};
  std::vector<std::string> made;
  for (auto title : {"alpha one", "beta two", "gamma three"}) {
    auto s = call("POST", "/session", {{"title", title}}, in_dir).json_body();
    made.push_back(s["id"]);
    EXPECT_EQ(s["id"].get<std::string>().rfind("ses_", 0), 0u);
    EXPECT_TRUE(s["time"]["created"].is_number());
  }
  auto list = call("GET", "/session", nullptr, in_dir).json_body();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], made[2]);  // ids sort newest first
  EXPECT_EQ(call("GET", "/session?limit=2", nullptr, in_dir).json_body().size(), 2u);
  auto found = call("GET", "/session?search=BETA", nullptr, in_dir).json_body();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], made[1]);
  EXPECT_TRUE(call("GET", "/session?start=99999999999999", nullptr, in_dir).json_body().empty());

  // Opened before the PATCH so the event is not missed. The PATCH names no directory: the session
  // is found by its id alone.
  EventReader events(running->port());
  auto updated = call("PATCH", "/session/" + made[0], {{"title", "renamed"}, {"time", {{"archived", 1234}}}});
  ASSERT_EQ(updated.status, 200);
  EXPECT_EQ(updated.json_body()["time"]["archived"], 1234);
  auto event = events.wait_event("session.updated", [&](const json& p) { return p["info"]["id"] == made[0]; });
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["info"]["title"], "renamed");

  auto child = call("POST", "/session", {{"parentID", made[1]}}, in_dir).json_body();
  EXPECT_EQ(child["parentID"], made[1]);
  EXPECT_EQ(call("GET", "/session/" + made[1] + "/children").json_body().size(), 1u);
  for (auto target : {"/todo", "/diff", "/message"}) {
    EXPECT_TRUE(call("GET", "/session/" + made[1] + target).json_body().is_array()) << target;
  }
  expect_error(call("GET", "/session/ses_missing"), 404);
  expect_error(call("POST", "/session", {{"parentID", "ses_missing"}}), 404);
  expect_error(call("PATCH", "/session/" + made[0], {{"title", ""}}), 400);
  EXPECT_EQ(call("DELETE", "/session/" + made[2]).status, 200);
  expect_error(call("GET", "/session/" + made[2]), 404);
}

// Starts from openai being unconnected on the shared server, so it must run before
// AutomaticSignInAnswersLaterWithoutHoldingUpTheServer, whose callback connects it. googletest
// keeps the order of definition unless told to shuffle.
TEST_F(Operations, ProviderConnectionsKeepNoSecret) {
  const std::string secret = "sk-very-secret-4242";
  auto connected = [&](const std::string& id) {
    auto list = call("GET", "/provider").json_body()["connected"];
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  EXPECT_FALSE(connected("openai"));
  EXPECT_EQ(call("PUT", "/auth/openai", {{"type", "api"}, {"key", secret}}).status, 200);
  EXPECT_TRUE(connected("openai"));
  EXPECT_EQ(call("PUT", "/auth/openai", {{"type", "api"}, {"key", ""}}).status, 200);
  EXPECT_FALSE(connected("openai"));
  expect_error(call("PUT", "/auth/nobody", {{"type", "api"}, {"key", "x"}}), 404);
  expect_error(call("PUT", "/auth/zelvo", {{"type", "api"}, {"key", ""}}),
               400);  // built in: refusing beats a silent no-op
  EXPECT_TRUE(connected("zelvo"));

  auto authorize = call("POST", "/provider/anthropic/oauth/authorize", {{"method", 0}}).json_body();
  EXPECT_EQ(authorize["method"], "code");
  // With method code the caller must hand back a code: a wrong one is refused with
  // ProviderAuthError, the right one connects. With auto, below, the callback sends none.
  expect_error(call("POST", "/provider/anthropic/oauth/callback", {{"method", 0}, {"code", "wrong"}}), 400,
               "ProviderAuthError");
  EXPECT_EQ(call("POST", "/provider/anthropic/oauth/callback", {{"method", 0}, {"code", "ZELVO-1234"}}).status, 200);
  EXPECT_TRUE(connected("anthropic"));
  auto automatic = call("POST", "/provider/openai/oauth/authorize", {{"method", 0}}).json_body();
  EXPECT_EQ(automatic["method"], "auto");
  EXPECT_NE(automatic["instructions"].get<std::string>().find(": "), std::string::npos);  // the page shows what follows
  expect_error(call("POST", "/provider/openai/oauth/authorize", {{"method", 1}}), 400);
  EXPECT_EQ(call("POST", "/provider/openai/oauth/callback", {{"method", 0}}).status, 200);
  EXPECT_TRUE(connected("openai"));

  // Looks for the key in the raw bytes of each file the server has stored, so traces left after
  // the key was cleared would be found too.
  for (const auto& entry : fs::recursive_directory_iterator(running->state.path)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses make this a variable; without them C++ would read the line as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
  }
}

TEST_F(Operations, AutomaticSignInAnswersLaterWithoutHoldingUpTheServer) {
  auto started = std::chrono::steady_clock::now();
  // std::launch::async starts the request on its own thread now. With the default policy it could
  // be put off until get(), and the health check would then overlap nothing.
  auto pending = std::async(std::launch::async, [] {
    return call("POST", "/provider/openai/oauth/callback", {{"method", 0}});
  });
  // Answered while the sign-in is still waiting for its confirmation.
  EXPECT_EQ(call("GET", "/global/health").status, 200);
  // Both bounds count from the same start: the health answer within 1000 ms, the sign-in after at
  // least 1400 ms. A server held up by the sign-in would answer the health check too late.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(pending.get().status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));

  // A sign-in never confirmed in the browser fails, after the same wait, and connects nothing.
  auto copilot = call("POST", "/provider/github-copilot/oauth/authorize", {{"method", 0}}).json_body();
  EXPECT_EQ(copilot["method"], "auto");
  expect_error(call("POST", "/provider/github-copilot/oauth/callback", {{"method", 0}}), 400, "ProviderAuthError");
  auto list = call("GET", "/provider").json_body()["connected"];
  EXPECT_EQ(std::find(list.begin(), list.end(), "github-copilot"), list.end());
}

TEST_F(Operations, GlobalAndProjectEvents) {
  EventReader events(running->port());
  EXPECT_EQ(call("POST", "/global/dispose").status, 200);
  auto disposed = events.wait_event("global.disposed");
  ASSERT_TRUE(disposed);
  // items holds whole events, while wait_event gives only the properties, so the directory must be
  // read here. back() is the newest event, which assumes nothing arrived after the one just
  // awaited.
  EXPECT_FALSE(events.items.back().contains("directory"));

  auto project = call("GET", "/project/current").json_body();
  auto updated = call("PATCH", "/project/" + project["id"].get<std::string>(), {{"icon", {{"color", "pink"}}}});
  ASSERT_EQ(updated.status, 200);
  auto event = events.wait_event("project.updated");
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["icon"]["color"], "pink");
  expect_error(call("PATCH", "/project/nope", {{"name", "x"}}), 404);
}

TEST_F(Operations, BranchSwitchIsReported) {
  auto dir = running->project.path + "/repo";
  fs::create_directories(dir + "/.git");
  // HEAD is the only file in this repository, so the branch name has to come from it; no git
  // command is run to set it up.
  std::ofstream(dir + "/.git/HEAD") << "ref: refs/heads/main\n";
  std::map<std::string, std::string> in_repo{{"x-quenra-directory", dir}};
  EXPECT_EQ(call("GET", "/vcs", nullptr, in_repo).json_body()["branch"], "main");
  EventReader events(running->port());
  // The branch is all that follows refs/heads/, so it is reported as feature/x and not x.
  std::ofstream(dir + "/.git/HEAD", std::ios::trunc) << "ref: refs/heads/feature/x\n";
  auto switched = events.wait_event("vcs.branch.updated", nullptr, 5s);
  ASSERT_TRUE(switched);
  EXPECT_EQ((*switched)["branch"], "feature/x");
  EXPECT_EQ(events.items.back()["directory"], dir);
  EXPECT_TRUE(call("GET", "/vcs").json_body().empty());  // the project folder itself is no repository
}

TEST_F(Operations, McpConnectAndDisconnect) {
  EXPECT_EQ(call("POST", "/mcp/notes/connect").status, 200);
  EXPECT_EQ(call("GET", "/mcp").json_body()["notes"]["status"], "connected");
  EXPECT_EQ(call("POST", "/mcp/notes/disconnect").status, 200);
  EXPECT_EQ(call("GET", "/mcp").json_body()["notes"]["status"], "disabled");
  expect_error(call("POST", "/mcp/browser/connect"), 400, "MCPFailed");
  expect_error(call("POST", "/mcp/unknown/connect"), 404);
}

TEST_F(Operations, FilesStayInsideTheDirectory) {
  auto files = call("GET", "/find/file?query=conf&dirs=false").json_body();
  // Compares the whole list, so another test that leaves a file matching conf in the project
  // folder would break it.
  EXPECT_EQ(files, json::array({"src/deep/config.ts"}));
  auto with_dirs = call("GET", "/find/file?query=src&dirs=true").json_body();
  EXPECT_NE(std::find(with_dirs.begin(), with_dirs.end(), "src/"), with_dirs.end());
  EXPECT_NE(std::find(with_dirs.begin(), with_dirs.end(), "src/deep/"), with_dirs.end());

  auto text = call("GET", "/file/content?path=src/main.ts").json_body();
  EXPECT_EQ(text["content"], "console.log('hi')\n");
  EXPECT_FALSE(text.contains("encoding"));
  auto binary = call("GET", "/file/content?path=logo.png").json_body();
  EXPECT_EQ(binary["encoding"], "base64");
  EXPECT_EQ(binary["mimeType"], "image/png");
  // Six bytes give eight characters: 89 50 4E becomes iVBO and 47 00 01 becomes RwAB, with no
  // padding because 6 divides by 3. The last group shows that the zero byte and what follows it
  // are kept.
  EXPECT_EQ(binary["content"], "iVBORwAB");

  auto listing = call("GET", "/file?path=src").json_body();
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0]["name"], "deep");
  EXPECT_EQ(listing[0]["type"], "directory");

  // Covers a relative escape, an absolute path (the encoded form is /etc/passwd) and the parent
  // folder. Leaving the directory is 403; a path inside it that does not exist is 404.
  for (auto target : {"/file/content?path=../outside", "/file/content?path=%2Fetc%2Fpasswd", "/file?path=.."}) {
    expect_error(call("GET", target), 403);
  }
  expect_error(call("GET", "/file/content?path=src/none.ts"), 404);
  expect_error(call("GET", "/find/file?query=x&limit=many"), 400);
  EXPECT_EQ(call("GET", "/find/file?query=&limit=1").json_body().size(), 1u);
  expect_error(call("POST", "/pty", {{"cwd", "../.."}}), 403);
}

TEST_F(Operations, FileChangedOnDiskIsReportedOnceRead) {
  auto dir = running->project.path;
  auto read_path = dir + "/watched.md";
  std::ofstream(read_path) << "one\n";
  std::ofstream(dir + "/unread.md") << "one\n";
  // This read is what makes the server report later changes; unread.md never gets one and serves
  // as the control.
  ASSERT_EQ(call("GET", "/file/content?path=watched.md").status, 200);

  EventReader events(running->port());
  // The size changes too, from 4 to 12 bytes, so the edit can be noticed without relying on the
  // timestamp.
  std::ofstream(read_path, std::ios::trunc) << "two, longer\n";
  std::ofstream(dir + "/unread.md", std::ios::trunc) << "two, longer\n";
  auto changed = events.wait_event("file.watcher.updated", nullptr, 5s);
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["file"], read_path);
  EXPECT_EQ((*changed)["event"], "change");
  EXPECT_EQ(events.items.back()["directory"], dir);
  // The unread file is changed in the same second and would have come in the same look.
  auto unread = [](const json& p) { return p["file"].get<std::string>().ends_with("unread.md"); };
  EXPECT_FALSE(events.wait_event("file.watcher.updated", unread, 1500ms));

  fs::remove(read_path);
  auto removed = events.wait_event(
      "file.watcher.updated", [](const json& p) { return p["event"] == "unlink"; }, 5s);
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["file"], read_path);
}

TEST_F(Operations, WorktreeIsCreatedAsAFolder) {
  auto made = call("POST", "/experimental/worktree", {{"name", "feature-x"}});
  ASSERT_EQ(made.status, 200);
  auto path = made.json_body()["path"].get<std::string>();
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(call("GET", "/path", nullptr, {{"x-quenra-directory", path}}).json_body()["directory"], path);
  expect_error(call("POST", "/experimental/worktree", {{"name", "../escape"}}), 400);
}

TEST_F(Operations, UnofferedOperationsSayNotImplemented) {
  for (auto [method, target] :
       std::initializer_list<std::pair<const char*, const char*>>{{"GET", "/find/symbol?query=x"},
                                                                  {"POST", "/mcp/docs/auth"},
                                                                  {"POST", "/tui/open-help"},
                                                                  {"PATCH", "/config"}}) {
    // The std::string makes this compare text; two const char* would compare addresses. GET sends
    // JSON null, the others an empty object. A known but unoffered operation is 501, an unknown
    // path 404.
    expect_error(call(method, target, method == std::string("GET") ? json() : json::object()), 501);
  }
  expect_error(call("GET", "/no/such/path"), 404);
}

TEST_F(Operations, EventStreamFraming) {
  EventReader first(running->port(), {{"Origin", "korth://localhost"}});
  EventReader second(running->port());
  EXPECT_NE(first.head.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_NE(first.head.find("text/event-stream"), std::string::npos);
  EXPECT_NE(first.head.find("Access-Control-Allow-Origin: korth://localhost"), std::string::npos);
  // raw holds the stream as received. It must open with the retry field, and the heartbeat is
  // looked for there because a line starting with a colon is an SSE comment and forms no event.
  EXPECT_EQ(first.raw.rfind("retry: ", 0), 0u);
  // Heartbeats keep an idle stream alive (100 ms in this suite).
  EXPECT_TRUE(first.wait_for([&](const auto&) { return first.raw.find(": heartbeat\n\n") != std::string::npos; }, 2s));

  call("POST", "/global/dispose");
  call("POST", "/global/dispose");
  ASSERT_TRUE(first.wait_for([](const auto& items) { return items.size() >= 2; }));
  ASSERT_TRUE(second.wait_for([](const auto& items) { return items.size() >= 2; }));
  EXPECT_EQ(first.ids, second.ids);
  // Compared as numbers, since as text 10 would sort before 9.
  EXPECT_LT(std::stoull(first.ids[0]), std::stoull(first.ids[1]));
  for (const auto& item : first.items) EXPECT_TRUE(item["payload"]["properties"].is_object());

  // A reconnecting reader catches up from the id it saw last.
  EventReader resumed(running->port(), {{"Last-Event-ID", first.ids[0]}});
  ASSERT_TRUE(resumed.wait_for([](const auto& items) { return !items.empty(); }));
  // Replay starts after the given id: with ids 41 and 42, sending 41 brings 42 first, not 41
  // again.
  EXPECT_EQ(resumed.ids.front(), first.ids[1]);
}

}  // namespace
}  // namespace zelvo::test
