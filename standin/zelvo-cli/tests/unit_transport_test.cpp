/*
 * Checks how a request gets from the wire to a file: host and origin checks, splitting the target,
 * choosing the directory, routing, and opening paths beneath a root. Most tests run a table of
 * cases through one function, and the refused cases matter as much as the accepted ones. The
 * directory and confinement tests build real folders and links in a temporary place, because the
 * outcome depends on the file system. Refusals show up as false, an empty result, an ApiError or
 * an error response, depending on the layer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "confinement.hpp"
#include "files.hpp"
#include "router.hpp"
#include "test_client.hpp"
#include "transport.hpp"

namespace zelvo {
namespace {
namespace fs = std::filesystem;

// A placeholder takes exactly one segment: a missing one or an extra one means no match, while a
// slash at the end is ignored. A fixed segment must be equal, so "status" does not match "other".
TEST(Router, MatchesPatternsSegmentBySegment) {
  struct Case {
    std::string pattern, path;
    bool matches;
    std::string id;
  };
  const std::vector<Case> cases = {
      {"/session/{sessionID}", "/session/ses_1", true, "ses_1"},
      {"/session/{sessionID}", "/session/ses_1/", true, "ses_1"},
      {"/session/{sessionID}", "/session", false, ""},
      {"/session/{sessionID}", "/session/a/b", false, ""},
      {"/session/status", "/session/other", false, ""},
  };
  for (const auto& c : cases) {
    auto params = Router::match(c.pattern, c.path);
    EXPECT_EQ(params.has_value(), c.matches) << c.pattern << " " << c.path;
    if (params && !c.id.empty()) {
      EXPECT_EQ(params->at("sessionID"), c.id);
    }
  }
}

// Handlers may simply throw: dispatch turns an ApiError into its own status and any other
// exception into 500, so nothing escapes to the caller.
TEST(Router, TurnsFailuresIntoNamedErrors) {
  Router router;
  router.add("GET", "/thing/{id}", [](const Request& q) -> Response {
    if (q.param("id") == "boom") throw std::runtime_error("kaput");
    if (q.param("id") == "missing") throw not_found("Thing missing does not exist.");
    return Response::of(q.body_json());
  });
  struct Case {
    std::string method, path, body;
    int status;
    std::string message_part;
  };
  // An unknown path gives 404, but a known path with the wrong method gives 405. The broken body
  // is only noticed when the handler asks for it through body_json, and that still comes out as
  // 400 and not as a 500.
  const std::vector<Case> cases = {
      {"GET", "/nothing", "", 404, "No such operation"},       {"POST", "/thing/x", "", 405, "not allowed"},
      {"GET", "/thing/missing", "", 404, "does not exist"},    {"GET", "/thing/boom", "", 500, "kaput"},
      {"GET", "/thing/x", "{not json", 400, "not valid JSON"},
  };
  for (const auto& c : cases) {
    Request request;
    request.method = c.method;
    request.path = c.path;
    request.body = c.body;
    auto response = router.dispatch(request);
    EXPECT_EQ(response.status, c.status) << c.path;
    auto body = json::parse(response.body);
    // The name is the same for every failure here, so a client has to tell them apart by status
    // and message.
    EXPECT_EQ(body["name"], "UnknownError");
    EXPECT_NE(body["data"]["message"].get<std::string>().find(c.message_part), std::string::npos) << body.dump();
  }
}

TEST(Transport, HostAndOriginChecks) {
  EXPECT_TRUE(transport::host_allowed("127.0.0.1:4096", 4096));
  EXPECT_TRUE(transport::host_allowed("localhost:4096", 4096));
  // Host and port must both match to the end. A missing port is refused, and the last case would
  // pass a check that only compared the beginning.
  for (auto host : {"127.0.0.1:4097", "evil.example:4096", "127.0.0.1", "", "127.0.0.1:4096.evil"}) {
    EXPECT_FALSE(transport::host_allowed(host, 4096)) << host;
  }
  for (auto origin : {"korth://localhost", "http://localhost:1420", "http://127.0.0.1:4096"}) {
    EXPECT_TRUE(transport::origin_allowed(origin, 4096)) << origin;
  }
  for (auto origin : {"http://evil.example", "null", "http://localhost:1421", "korth://evil"}) {
    EXPECT_FALSE(transport::origin_allowed(origin, 4096)) << origin;
  }
#ifdef ZELVO_DEV_SERVER
  constexpr bool kDevServerTerminals = true;
#else
  constexpr bool kDevServerTerminals = false;
#endif
  // Terminals are stricter than ordinary requests: the origin on port 1420 is always allowed
  // above, but may open a terminal only in a build with ZELVO_DEV_SERVER. An empty origin stands
  // for a client that sent no such header, as programs other than browsers do.
  struct Case {
    const char* origin;
    bool terminal;
  } terminal_cases[] = {{"", true},
                        {"korth://localhost", true},
                        {"http://127.0.0.1:4096", true},
                        {"http://localhost:1420", kDevServerTerminals},
                        {"http://evil.example", false}};
  for (const auto& c : terminal_cases)
    EXPECT_EQ(transport::terminal_origin_allowed(c.origin, 4096), c.terminal) << c.origin;
  // A page from the server's own origin needs no CORS headers. Another allowed origin gets its own
  // name back, not a wildcard.
  EXPECT_TRUE(transport::cors_headers("http://127.0.0.1:4096").empty());
  auto headers = transport::cors_headers("korth://localhost");
  ASSERT_FALSE(headers.empty());
  EXPECT_EQ(headers.front().second, "korth://localhost");
}

// In the query a plus means a space and %2F a slash. The parts must be split before decoding, or
// an encoded "&" or "=" would cut a value in two.
TEST(Transport, SplitTargetDecodesPathAndQuery) {
  auto [path, query] = transport::split_target("/find/file?query=a%20b&dirs=true&directory=%2Ftmp%2Fx+y");
  EXPECT_EQ(path, "/find/file");
  EXPECT_EQ(query["query"], "a b");
  EXPECT_EQ(query["dirs"], "true");
  EXPECT_EQ(query["directory"], "/tmp/x y");
}

// The header wins over the query, and the server's own directory is used when neither is given.
TEST(Transport, ResolvesTheRequestDirectory) {
  test::TempDir temp;
  auto accented = temp.path + "/café";
  fs::create_directories(accented);
  // The header may carry the path percent-encoded, since header values are not a dependable place
  // for letters outside ASCII. The result must be the decoded path.
  auto percent = test::uri_component(accented);
  struct Case {
    std::map<std::string, std::string> headers, query;
    std::string expected;
  };
  // The third case also shows that the path is normalised: "café/../café/" becomes "café" without
  // the slash at the end, so one folder does not appear under two names.
  const std::vector<Case> cases = {
      {{{"x-quenra-directory", temp.path}}, {{"directory", "/elsewhere"}}, temp.path},
      {{{"x-quenra-directory", percent}}, {}, accented},
      {{}, {{"directory", accented + "/../café/"}}, accented},
      {{}, {}, temp.path},  // the server's own directory
  };
  for (const auto& c : cases) {
    Request request;
    request.headers = c.headers;
    request.query = c.query;
    EXPECT_EQ(transport::resolve_directory(request, temp.path), c.expected);
  }
  Request missing;
  missing.query["directory"] = temp.path + "/nope";
  try {
    transport::resolve_directory(missing, temp.path);
    FAIL() << "a missing directory was accepted";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 400);
    EXPECT_NE(std::string(error.what()).find("does not exist"), std::string::npos);
  }
}

// Every path is tried in two ways, with the normal opener and with the fallback, which refuses
// symbolic links altogether. The fallback may be stricter, as for inner/a.ts, but must never open
// something the normal way refuses.
TEST(Confinement, OpensOnlyBeneathTheDirectory) {
  test::TempDir temp;
  auto root = temp.path + "/project";
  fs::create_directories(root + "/src");
  fs::create_directories(temp.path + "/outside");
  std::ofstream(root + "/src/a.ts") << "x";
  std::ofstream(temp.path + "/outside/b.ts") << "y";
  // The links cover the distinct kinds: to an absolute place outside, to a relative place outside,
  // to a relative place inside, and to an absolute place inside.
  fs::create_symlink("/etc", root + "/escape");
  fs::create_symlink("../outside", root + "/up");
  fs::create_symlink("src", root + "/inner");
  fs::create_symlink(root + "/src", root + "/absolute");
  struct Case {
    std::string path;
    bool opens;                // with symbolic links followed while they stay inside
    bool opens_without_links;  // the fallback for kernels without openat2
  };
  const std::vector<Case> cases = {
      {"src/a.ts", true, true},
      {"./src/../src/a.ts", true, true},
      {root + "/src/a.ts", true, true},
      {"", true, true},
      {"inner/a.ts", true, false},
      {"absolute/a.ts", false, false},  // an absolute link is judged by the kernel, not by where it points
      {"escape/passwd", false, false},
      {"up/b.ts", false, false},
      {"../outside/b.ts", false, false},
      {"src/../../outside/b.ts", false, false},
      {"/etc/passwd", false, false},
      {"../project-other/a", false, false},
  };
  confinement::Root opened_root(root);
  for (const auto& c : cases) {
    // Gives the path relative to the root, or nothing when it can already be refused by its text.
    // Only a path that passes is opened, and links are judged at that point.
    auto relative = confinement::relative_path(root, c.path);
    bool opens = relative && opened_root.open(*relative, O_RDONLY).fd;
    EXPECT_EQ(opens, c.opens) << c.path;
    // O_PATH gives a handle that serves only as a starting point for opening beneath it, not for
    // reading the directory itself.
    int root_fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool without_links = relative && confinement::open_without_links(root_fd, *relative, O_RDONLY, 0).fd;
    ::close(root_fd);
    EXPECT_EQ(without_links, c.opens_without_links) << c.path;
  }
  // The variant for request handlers reports the same refusal as an ApiError, which the router can
  // turn into a response.
  EXPECT_THROW(files::relative_or_refuse(root, "../x"), ApiError);
}

}  // namespace
}  // namespace zelvo
