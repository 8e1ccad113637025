// What a hostile caller can send: bytes that are not UTF-8, bytes that are not HTTP, bodies too large or
// of the wrong shape, and a folder swapped for a symbolic link while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "test_client.hpp"

namespace zelvo::test {
namespace {
namespace fs = std::filesystem;

class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { running = new Running(); }
  static void TearDownTestSuite() {
    delete running;
    running = nullptr;
  }
  static Running* running;
  static std::uint16_t port() { return running->port(); }
  static HttpResult call(const std::string& method, const std::string& target, const json& body = nullptr,
                         std::map<std::string, std::string> headers = {}) {
    return running->call(method, target, body, std::move(headers));
  }
  static void expect_healthy() {
    ASSERT_EQ(running->server->wait_exit(0ms), std::nullopt) << "the server is gone";
    EXPECT_EQ(call("GET", "/global/health").status, 200);
  }
  static std::string host() { return "127.0.0.1:" + std::to_string(port()); }
};
Running* Hostile::running = nullptr;

// A named error whose text is valid JSON, hence valid UTF-8.
void expect_named_error(const HttpResult& result, int status, const std::string& context) {
  EXPECT_EQ(result.status, status) << context << ": " << result.body;
  auto body = result.json_body();
  ASSERT_FALSE(body.is_discarded()) << context << ": " << result.body;
  EXPECT_EQ(body["name"], "UnknownError") << context;
  EXPECT_TRUE(body["data"]["message"].is_string()) << context;
}

TEST_F(Hostile, InvalidUtf8IsAnsweredAndEchoedLossily) {
  struct Case {
    std::string target;
    std::map<std::string, std::string> headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"/nosuch%ff", {}, 404},
      {"/session/ses_%ff%c3%28", {}, 404},
      {"/global/health", {{"Host", "127.0.0.1\xff:1"}}, 403},
      {"/global/health", {{"Origin", "http://evil\xfe.example"}}, 403},
      {"/session", {{"x-quenra-directory", "/tmp/\xff\xfe"}}, 400},
      {"/session?directory=%2Ftmp%2F%ff", {}, 400},
      {"/file/content?path=%ff", {}, 404},
  };
  for (const auto& c : cases) {
    auto result = http(port(), "GET", c.target, "", c.headers);
    expect_named_error(result, c.status, c.target);
    // The stray byte comes back as U+FFFD.
    if (c.target == "/nosuch%ff") {
      EXPECT_NE(result.body.find("/nosuch\xEF\xBF\xBD"), std::string::npos) << result.body;
    }
  }
  auto upgrade = exchange(port(),
                          "GET /pty/%ff/connect HTTP/1.1\r\nHost: " + host() +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                          3s, true);
  EXPECT_EQ(upgrade.rfind("HTTP/1.1 404", 0), 0u) << upgrade;
  EXPECT_NE(upgrade.find("Terminal \xEF\xBF\xBD does not exist"), std::string::npos) << upgrade;
  expect_healthy();
}

TEST_F(Hostile, ThousandsOfMalformedRequestsLeaveTheServerAnswering) {
  const auto seed = 20261216u;
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> templates = {
      "GET /global/health HTTP/1.1\r\nHost: " + host() + "\r\n\r\n",
      "POST /session HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
      "GET /file/content?path=src HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: korth://localhost\r\n\r\n",
      "PATCH /session/ses_x HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 5\r\n\r\n[1,2]",
      "OPTIONS /session HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: korth://localhost\r\n\r\n",
      "POST /session HTTP/1.1\r\nHost: " + host() + "\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
      "GET /pty/x/connect HTTP/1.1\r\nHost: " + host() +
          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
  };
  const std::vector<std::string> stray = {
      "%ff", "%c3%28", "\xff", "\xc3\x28", "\x80", "%", "\r\n", std::string(1, '\0'), ":", " "};
  int answered = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    if (pick(10) == 0) {
      for (auto n = 1 + pick(200); n > 0; --n) bytes.push_back(static_cast<char>(random()));
    } else {
      bytes = templates[pick(templates.size())];
      for (auto edits = 1 + pick(4); edits > 0; --edits) {
        auto at = pick(bytes.size() + 1);
        switch (pick(4)) {
          case 0:
            if (at < bytes.size()) bytes[at] = static_cast<char>(random());
            break;
          case 1:
            bytes.insert(at, stray[pick(stray.size())]);
            break;
          case 2:
            bytes.erase(at, pick(8));
            break;
          default:
            bytes.insert(at, std::string(1 + pick(6), static_cast<char>(random())));
            break;
        }
      }
    }
    auto reply = exchange(port(), bytes, 2s, true);
    if (!reply.empty()) {
      ++answered;
      ASSERT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << "seed " << seed << ", request " << i << ": " << reply;
    }
    if (i % 500 == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_healthy()) << "seed " << seed << ", after request " << i;
    }
  }
  EXPECT_GT(answered, 1500);  // most requests were complete enough to deserve an answer
  expect_healthy();
}

TEST_F(Hostile, HeadersAreJudgedBeforeAnyBodyIsRead) {
  auto head = [&](const std::string& host_name, std::size_t length, const std::string& target = "/session") {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host_name +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  // Answered at once, although the announced body never comes.
  auto foreign = exchange(port(), head("evil.example:" + std::to_string(port()), 10u << 20));
  EXPECT_EQ(foreign.rfind("HTTP/1.1 403", 0), 0u) << foreign;
  auto oversize = exchange(port(), head(host(), 100u << 20));
  EXPECT_EQ(oversize.rfind("HTTP/1.1 413", 0), 0u) << oversize;
  EXPECT_NE(oversize.find("\"name\":\"UnknownError\""), std::string::npos) << oversize;
  // An operation of a few named values takes far less than one that carries files.
  auto sid = running->create_session()["id"].get<std::string>();
  const auto prompt = "/session/" + sid + "/message";
  for (const std::string target : {"/session", "/zelvo/listings", "/zelvo/listings/query"}) {
    auto refused = exchange(port(), head(host(), 2u << 20, target));
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << target << ": " << refused;
    EXPECT_NE(refused.find("larger than 1 MiB, the most this operation takes"), std::string::npos) << refused;
  }

  // Two slow uploads hold most of what may be buffered at once; a third large one is turned away
  // until they are gone, while small requests go on.
  std::string big_body =
      json{{"noReply", true}, {"parts", {{{"type", "text"}, {"text", std::string(10u << 20, 'x')}}}}}.dump();
  {
    OpenConnection first(port(), head(host(), 60u << 20, prompt));
    OpenConnection second(port(), head(host(), 60u << 20, prompt));
    std::this_thread::sleep_for(100ms);
    auto refused = http(port(), "POST", prompt, big_body, {{"Content-Type", "application/json"}});
    expect_named_error(refused, 503, "a third large body");
    EXPECT_EQ(call("POST", "/session", json::object()).status, 200);
    EXPECT_EQ(first.read(50ms), "");  // still waiting for its body
  }
  int status = 0;
  for (int attempt = 0; attempt < 20 && status != 200; ++attempt) {
    std::this_thread::sleep_for(50ms);
    status = http(port(), "POST", prompt, big_body, {{"Content-Type", "application/json"}}).status;
  }
  EXPECT_EQ(status, 200);
}

// Large bodies are read off the thread that answers everyone, and one of 60 MiB that is nothing but
// "[" is refused at its 65th level, before any document is built from it, so the server stays small.
// Both once held every request: the first for seconds, the second for half a minute while it took
// more than 3 GB.
TEST_F(Hostile, LargeBodiesAreReadWhileEveryoneElseIsAnswered) {
  Running fresh;  // a peak memory of its own
  auto sid = fresh.create_session()["id"].get<std::string>();
  struct Case {
    std::string body, sentence;
  };
  const std::vector<Case> cases = {
      {std::string(60u << 20, '['), "nested more than 64 levels deep"},
      {"{\"parts\": \"" + std::string(60u << 20, 'x') + "\"}", "must be a list."},
  };
  for (const auto& c : cases) {
    HttpResult refused;
    auto health = probe_health_while(fresh.port(), [&] {
      // Reading 60 MiB takes seconds on a loaded machine: the upload waits longer than a probe.
      refused = http(fresh.port(), "POST", "/session/" + sid + "/message", c.body,
                     {{"Content-Type", "application/json"}}, 60s);
    });
    EXPECT_EQ(health.failures, std::vector<std::string>()) << c.sentence;
    expect_named_error(refused, 400, c.sentence);
    EXPECT_NE(refused.json_body()["data"]["message"].dump().find(c.sentence), std::string::npos) << refused.body;
    // Reading the body takes seconds; health, milliseconds. The bound leaves room for a loaded machine.
    std::printf("%s: the slowest health probe meanwhile took %.0f ms\n", c.sentence.c_str(), health.slowest() * 1000);
    EXPECT_LT(health.slowest(), 2.0) << c.sentence;
    if (c.body.front() == '[') {
      auto peak = peak_resident_bytes(fresh.server->pid);
      std::printf("zelvo-cli peak memory: %.0f MiB\n", static_cast<double>(peak) / (1 << 20));
      EXPECT_GT(peak, 0);
      EXPECT_LT(peak, std::int64_t{256} << 20);
    }
  }
  EXPECT_EQ(fresh.call("GET", "/session/" + sid + "/message").json_body().size(), 0u);
}

// A valid prompt just under the body limit is stored, answered, sent to event readers and read back whole,
// while health answers throughout. Storing, echoing and reading it back once held every other request for
// seconds.
TEST_F(Hostile, ALargeValidPromptIsKeptWholeWhileEveryoneElseIsAnswered) {
  // A reader queue that takes the part's event whole, so that the reader shows what the event carried.
  Running fresh({{"ZELVO_EVENT_QUEUE_BYTES", std::to_string(256u << 20)}});
  auto sid = fresh.create_session()["id"].get<std::string>();
  EventReader reader(fresh.port());
  reader.parse_items = false;  // searched as text below: parsing 60 MiB three times took most of the test
  // Characters of several UTF-8 lengths and ones that JSON escapes, as a pasted listing sheet has.
  const std::string line = "Nhà phố Quận 7, mặt tiền 4 × 20 m, \"sổ hồng\"\tchính chủ 🏠\n";
  std::string text;
  while (text.size() + line.size() < (60u << 20)) text += line;
  const std::string part_id = "prt_f00100000000PageMadeAbcdef";
  const auto body = json{{"parts", {{{"id", part_id}, {"type", "text"}, {"text", text}}}}}.dump();
  ASSERT_LT(body.size(), 64u << 20);
  // The part as every answer and event writes it: its text whole, then its type (members sorted by name).
  const auto whole = "\"text\":" + json(text).dump() + ",\"type\":\"text\"}";
  const auto id_member = "\"id\":\"" + part_id + "\"";
  // Milliseconds each when the server is free; the bound leaves room for a loaded machine.
  auto expect_answered = [](const HealthProbes& health, const char* meanwhile) {
    std::printf("%zu health probes while %s; the slowest %.0f ms\n", health.seconds.size(), meanwhile,
                health.slowest() * 1000);
    EXPECT_EQ(health.failures, std::vector<std::string>()) << meanwhile;
    EXPECT_LT(health.slowest(), 2.0) << meanwhile;
  };

  HttpResult answer;
  auto posting = probe_health_while(fresh.port(), [&] {
    answer =
        http(fresh.port(), "POST", "/session/" + sid + "/message", body, {{"Content-Type", "application/json"}}, 60s);
  });
  expect_answered(posting, "the prompt was read, stored and answered");
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 500);
  EXPECT_NE(answer.body.find(id_member), std::string::npos);
  EXPECT_NE(answer.body.find(whole), std::string::npos) << "the answer's text differs";

  const std::string* sent = nullptr;
  reader.wait_until(
      [&] {
        for (const auto& event : reader.texts)
          if (event.find("message.part.updated") != std::string::npos && event.find(id_member) != std::string::npos)
            sent = &event;
        return sent != nullptr;
      },
      60s);
  ASSERT_NE(sent, nullptr) << "no event carried the prompt's part";
  EXPECT_NE(sent->find(whole), std::string::npos) << "the event's text differs";

  HttpResult stored;
  auto reading = probe_health_while(
      fresh.port(), [&] { stored = http(fresh.port(), "GET", "/session/" + sid + "/message", "", {}, 60s); });
  expect_answered(reading, "the session's messages were read back");
  ASSERT_EQ(stored.status, 200);
  EXPECT_NE(stored.body.find(whole), std::string::npos) << "the stored text differs";
}

// Each refused with its status and a sentence that says what to send instead; nothing is changed.
TEST_F(Hostile, HostileBodiesAreRefusedWithASentence) {
  auto sid = running->create_session()["id"].get<std::string>();
  const auto prompt = "/session/" + sid + "/message";
  auto nested = [](const std::string& key, int levels) {
    return "{\"" + key + "\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  std::string many = "{\"noReply\": true, \"parts\": [0";
  for (int i = 0; i < 100000; ++i) many += ",0";
  many += "]}";
  std::string long_title;
  for (int i = 0; i < 1001; ++i) long_title += "\u0111";  // "đ": a character of two bytes
  struct Case {
    std::string method, target, body;
    int status;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"POST", prompt, nested("parts", 65), 400, "nested more than 64 levels deep"},
      {"PUT", "/zelvo/listings/1", nested("tags", 100), 400, "nested more than 64 levels deep"},
      {"POST", "/zelvo/listings/query", nested("sql", 1000), 400, "nested more than 64 levels deep"},
      {"POST", prompt, many, 413, "holds more than 100000 values"},
      {"POST", "/session", R"({"title": 5})", 400, "A session title must be a text."},
      {"POST", "/session", "{\"title\": \"" + long_title + "\"}", 400,
       "A session title may be at most 1000 characters long."},
      {"PATCH", "/session/" + sid, "{\"title\": \"" + long_title + "\"}", 400,
       "A session title may be at most 1000 characters long."},
      {"POST", prompt, R"({"parts": "hello"})", 400, "\"parts\" must be a list."},
      {"POST", prompt, R"({"parts": ["hello"]})", 400, "Each part must be an object with a type."},
      {"POST", prompt, R"({"noReply": "yes", "parts": []})", 400, "\"noReply\" must be true or false."},
      {"POST", prompt, R"({"messageID": 7, "parts": []})", 400, "\"messageID\" must be a text."},
      {"POST", prompt, R"({"model": {"providerID": 1, "modelID": "scripted"}})", 400, "\"providerID\" must be a text."},
      {"POST", "/session/" + sid + "/command", R"({"command": ["init"]})", 400, "\"command\" must be a text."},
      {"POST", "/session/" + sid + "/shell", R"({"command": {"run": "ls"}})", 400, "\"command\" must be a text."},
      {"POST", "/session/" + sid + "/revert", R"({"messageID": 12})", 400, "\"messageID\" must be a text."},
      {"POST", "/permission/per_1/reply", R"({"reply": true})", 400, "\"reply\" must be a text."},
      {"PUT", "/auth/openai", R"({"type": "api", "key": 12345})", 400, "\"key\" must be a text."},
      {"POST", "/provider/anthropic/oauth/authorize", R"({"method": "first"})", 400,
       "\"method\" must be a whole number."},
      {"POST", "/experimental/worktree", R"({"name": ["wt"]})", 400, "\"name\" must be a text."},
      {"POST", prompt, R"({"parts": [{"type": "text", "text": 5}]})", 400,
       "A field of the request has the wrong type (type must be string, but is number)."},
  };
  for (const auto& c : cases) {
    auto result = http(port(), c.method, c.target, c.body, {{"Content-Type", "application/json"}});
    auto what = c.method + " " + c.target + " " + c.body.substr(0, 60);
    expect_named_error(result, c.status, what);
    EXPECT_NE(result.json_body()["data"]["message"].get<std::string>().find(c.sentence), std::string::npos)
        << what << ": " << result.body;
  }
  EXPECT_EQ(call("GET", prompt).json_body().size(), 0u) << "no prompt was stored";
  // Titles within the bound are kept as they were sent.
  auto fits = long_title.substr(0, long_title.size() - 2);
  auto created = call("POST", "/session", {{"title", fits}});
  EXPECT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(created.json_body()["title"], fits);
  auto renamed = call("PATCH", "/session/" + sid, {{"title", fits}});
  EXPECT_EQ(renamed.json_body()["title"], fits);
}

TEST_F(Hostile, BodiesOfTheWrongShapeAreRefused) {
  auto session = running->create_session();
  auto sid = session["id"].get<std::string>();
  auto project = call("GET", "/project/current").json_body()["id"].get<std::string>();
  std::ofstream(running->project.path + "/notes.txt") << "not a folder";
  auto pty = call("POST", "/pty", {{"size", {{"rows", 30}, {"cols", 100}}}});
  ASSERT_EQ(pty.status, 200) << pty.body;
  EXPECT_EQ(pty.json_body()["size"], json({{"rows", 30}, {"cols", 100}}));
  auto pty_id = pty.json_body()["id"].get<std::string>();

  struct Case {
    std::string method, target, body;
  };
  const std::vector<Case> cases = {
      {"PATCH", "/session/" + sid, "[1]"},
      {"PATCH", "/session/" + sid, "\"renamed\""},
      {"PATCH", "/session/" + sid, "null"},
      {"PATCH", "/session/" + sid, R"({"time": "yesterday"})"},
      {"PATCH", "/session/" + sid, R"({"time": {"archived": "soon"}})"},
      {"PATCH", "/project/" + project, R"({"icon": "pink"})"},
      {"POST", "/pty", R"({"size": {"rows": 70000, "cols": 80}})"},
      {"POST", "/pty", R"({"size": {"rows": -1, "cols": 80}})"},
      {"POST", "/pty", R"({"size": {"rows": 24}})"},
      {"POST", "/pty", R"({"size": "large"})"},
      {"POST", "/pty", R"({"cwd": "notes.txt"})"},
      {"POST", "/pty", R"({"cwd": "no-such-folder"})"},
      {"PUT", "/pty/" + pty_id, R"({"size": {"rows": 24.5, "cols": 80}})"},
      {"PUT", "/pty/" + pty_id, R"({"size": [24, 80]})"},
      {"POST", "/zelvo/clients", "{}"},
      {"POST", "/zelvo/clients", R"({"name": 5})"},
      {"POST", "/zelvo/listings", R"({"code": ""})"},
  };
  for (const auto& c : cases) {
    auto result = http(port(), c.method, c.target, c.body, {{"Content-Type", "application/json"}});
    expect_named_error(result, 400, c.method + " " + c.target + " " + c.body);
  }
  EXPECT_EQ(call("GET", "/session/" + sid).json_body(), session);
  EXPECT_EQ(call("GET", "/pty").json_body().size(), 1u);  // no shell was started by a refused body
  EXPECT_EQ(call("GET", "/pty/" + pty_id).json_body()["size"], json({{"rows", 30}, {"cols", 100}}));
  EXPECT_EQ(call("DELETE", "/pty/" + pty_id).status, 200);
}

TEST_F(Hostile, AFolderSwappedForALinkNeverLeadsOutside) {
  TempDir outside;
  std::ofstream(outside.path + "/data.txt") << "OUTSIDE";
  std::ofstream(outside.path + "/outside-only.txt") << "x";
  auto base = running->project.path + "/swap";
  fs::create_directories(base + "/box");
  std::ofstream(base + "/box/data.txt") << "inside";
  fs::create_symlink(outside.path, base + "/other");
  // "box" is the real folder and the link to the outside in turn, exchanged atomically, as fast as possible.
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    auto box = base + "/box", other = base + "/other";
    while (!stop) ::renameat2(AT_FDCWD, box.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  });
  std::map<std::string, std::string> in_base{{"x-quenra-directory", base}};
  int leaks = 0, inside_reads = 0;
  for (int i = 0; i < 600; ++i) {
    auto read = call("GET", "/file/content?path=box/data.txt", nullptr, in_base);
    auto listing = call("GET", "/file?path=box", nullptr, in_base);
    auto found = call("GET", "/find/file?query=only", nullptr, in_base);
    for (const auto* result : {&read, &listing, &found}) {
      if (result->body.find("OUTSIDE") != std::string::npos || result->body.find("outside-only") != std::string::npos)
        ++leaks;
    }
    if (read.status == 200) ++inside_reads;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(leaks, 0);
  EXPECT_GT(inside_reads, 0);  // the reads did go through while the folder was real
}

TEST_F(Hostile, FileNamesThatAreNotUtf8AreListedLossily) {
  auto dir = running->project.path + "/odd";
  fs::create_directories(dir);
  std::ofstream(dir + "/caf\xE9.txt") << "latin-1 name";
  std::ofstream(dir + "/plain.txt") << "x";
  const std::set<std::string> expected = {"caf\xEF\xBF\xBD.txt", "plain.txt"};

  auto listing = call("GET", "/file?path=odd");
  ASSERT_EQ(listing.status, 200) << listing.body;
  std::set<std::string> listed;
  for (const auto& entry : listing.json_body()) listed.insert(entry["name"].get<std::string>());
  EXPECT_EQ(listed, expected);

  auto found = call("GET", "/find/file?query=", nullptr, {{"x-quenra-directory", dir}});
  ASSERT_EQ(found.status, 200) << found.body;
  auto paths = found.json_body().get<std::vector<std::string>>();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
}

// Ignore rules that take long to apply hold up only the searches that read them: they run off the
// thread that serves connections and apart from the database work, and each ends at its own time
// bound with what it found by then, while health and the real-estate reads answer throughout. The
// rules hold a bracket expression of 60 KB (once 21 s for each name) and a megabyte of patterns that
// take long on every name; unbounded, each search would take minutes.
TEST_F(Hostile, SlowFileSearchesHoldUpNothingElseAndEndInTime) {
  using Clock = std::chrono::steady_clock;
  auto dir = running->project.path + "/ignored";
  fs::create_directories(dir);
  std::string rules = "*[";
  for (int i = 0; i < 30000; ++i) rules += "[:";
  rules += "x]zz\n";
  while (rules.size() < 1'000'000 - 40) rules += "*a*a*a*a*a*a*a*a*b\n";
  std::ofstream(dir + "/.gitignore") << rules;
  for (int i = 0; i < 300; ++i) std::ofstream(dir + "/" + std::string(200, 'a') + std::to_string(i)) << "x";
  // As many searches at once as a picker's keystrokes make.
  constexpr int kSearches = 4;
  std::atomic<int> finished = 0;
  std::vector<HttpResult> found(kSearches);
  std::vector<double> seconds(kSearches);
  std::vector<std::thread> searches;
  for (int i = 0; i < kSearches; ++i) {
    searches.emplace_back([&, i] {
      auto start = Clock::now();
      try {
        found[i] = call("GET", "/find/file?query=a&limit=1000", nullptr, {{"x-quenra-directory", dir}});
      } catch (const std::exception& error) {  // no answer within the client's 10 s
        found[i].body = error.what();
      }
      seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
      ++finished;
    });
  }
  // An answer held past the client's 10 s reads as no answer (0).
  auto status_of = [&](const std::string& target) {
    try {
      return call("GET", target).status;
    } catch (const std::exception&) {
      return 0;
    }
  };
  int answered_meanwhile = 0;
  while (finished < kSearches) {
    EXPECT_EQ(status_of("/global/health"), 200);
    EXPECT_EQ(status_of("/zelvo/listings?limit=1"), 200);
    if (finished < kSearches) ++answered_meanwhile;
  }
  for (auto& search : searches) search.join();
  for (int i = 0; i < kSearches; ++i) {
    EXPECT_EQ(found[i].status, 200) << found[i].body;
    EXPECT_LT(found[i].json_body().size(), 300u) << "the walk ended at its time bound";
    // The bound is 2 s; the margin is for a loaded machine.
    EXPECT_LT(seconds[i], 10.0) << "search " << i;
  }
  EXPECT_GE(answered_meanwhile, 3);
}

}  // namespace
}  // namespace zelvo::test
