/*
 * Runs the supervisor against a real sidecar process, from launch through waiting for its port to
 * the stop. A Harness holds the shared state, starts the task on a thread and records what the
 * page and the terminal would see. A test sets the program and its environment first, then calls
 * start, then reads the answer, which blocks until the readiness is settled. Stopping works in the
 * background and reports through a callback, so the tests wait for that before they look at the
 * process.
 */
#include "server_supervisor.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "page_commands.hpp"
#include "test_support.hpp"

namespace korth {
namespace {

using namespace std::chrono_literals;

// A loopback listener on a free port, closed with the test.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  // Binds to port 0 so that the system picks a free port, then asks the socket which one it got.
  Listener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 16);
    socklen_t size = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    port = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd); }
};

// The temporary listener is closed before the caller gets the number, so nothing of the test's own
// answers there until the sidecar listens.
std::uint16_t free_port() { return Listener().port; }

// One supervised start: the state the app would register, a launcher for the test sidecar with the
// given behaviour, and what the page would see.
struct Harness {
  // Outlives the test: the capture thread may still be draining the pipes of a stopped server.
  test::CapturedConsole& console = *new test::CapturedConsole;
  std::shared_ptr<LogState> log = std::make_shared<LogState>();
  std::shared_ptr<ServerState> server;
  // Moved out by start, so one Harness serves a single start.
  std::optional<ServerReadinessSender> sender;
  // Atomic, like the process id below, because the start task writes it while the test thread may
  // be reading.
  std::atomic<int> ready_marks{0};
  // Zero means that nothing was launched.
  std::atomic<int> launched_pid{0};
  std::vector<std::pair<std::string, std::string>> sidecar_env;
  std::filesystem::path program = TEST_SIDECAR;

  Harness() {
    auto [s, readiness] = readiness_channel();
    sender.emplace(std::move(s));
    server = std::make_shared<ServerState>(readiness);
  }

  // The callbacks hold a pointer to this Harness, so a test has to join the task's thread before
  // the Harness goes away.
  Supervisor supervisor() {
    Supervisor s;
    s.server = server;
    s.log = log;
    s.console = &console.console;
    s.mark_ready = [this] { ++ready_marks; };
    // Program and environment are read at launch, not when the supervisor is made. The test's
    // variables are set before spawn_sidecar adds its own, and the host's values win.
    s.launch = [this](std::uint32_t port) {
      weft::SidecarCommand command(program);
      for (const auto& [k, v] : sidecar_env) command.env(k, v);
      auto child = spawn_sidecar(command, "/tmp/korth-state", port, log, console.console);
      // Noted before the supervisor receives the child, so a test can act while the launch is
      // still being taken in.
      launched_pid = child.pid();
      return child;
    };
    return s;
  }

  // Runs the start task as the runtime would: an escaping exception ends only the task.
  std::thread start(std::uint32_t port) {
    // The lambda owns the sender and is mutable so that it can pass it on. If the task throws, the
    // sender goes with it, which releases the waiters.
    return std::thread([this, port, s = supervisor(), owned = std::move(*sender)]() mutable {
      try {
        start_server_task(s, std::move(owned), port);
      } catch (const std::exception& e) {
        console.console.err(std::string("server start task failed: ") + e.what() + "\n");
      }
    });
  }

  // Blocks until the readiness is settled, then gives no text for success or the text the page
  // would be shown.
  std::optional<std::string> answer() {
    return test::failure_text(ensure_server_started_answer(server->status.wait()));
  }

  // Stops the server as the page command does and waits until it answers.
  void stop() {
    // The kill returns before the server has ended, and the promise turns its callback into a
    // wait. The callback also comes when there was nothing to stop.
    std::promise<void> stopped;
    kill_sidecar(server, console.console, [&] { stopped.set_value(); });
    stopped.get_future().wait();
  }
};

// The port already answers, so the supervisor reports ready without launching; the impossible
// program path and the process id of zero prove it. An adopted server is not the app's own, so the
// stop finds no child to kill.
TEST(ServerSupervisor, AdoptsAServerThatAlreadyListens) {
  Listener listening;
  Harness h;
  h.program = "/nonexistent/must-not-be-started";
  h.start(listening.port).join();
  EXPECT_EQ(h.answer(), std::nullopt);
  EXPECT_EQ(h.ready_marks, 1);
  EXPECT_EQ(h.launched_pid, 0);
  h.stop();
  EXPECT_EQ(h.console.out(), "Server state missing\n");
}

TEST(ServerSupervisor, StartsTheServerAndAnswersEveryWaiterWhenItListens) {
  Harness h;
  h.sidecar_env = {{"TEST_LISTEN_AFTER_MS", "500"},
                   {"TEST_PRINT_ENV", "XDG_STATE_HOME,ZELVO_CLIENT,ZELVO_EXPERIMENTAL_ICON_DISCOVERY"},
                   {"ZELVO_CLIENT", "the app's own value is replaced"}};
  const auto port = free_port();
  // Starts as "pending" so that a waiter that was never called cannot pass for a success, which is
  // an empty value.
  std::vector<std::optional<std::string>> answers(2, "pending");
  std::atomic<int> answered{0};
  for (int i = 0; i < 2; ++i)
    h.server->status.on_settled([&, i](const ReadinessOutcome& o) {
      answers[static_cast<std::size_t>(i)] = test::failure_text(ensure_server_started_answer(o));
      ++answered;
    });
  h.start(port).join();
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(answers[0], std::nullopt);
  EXPECT_EQ(answers[1], std::nullopt);
  EXPECT_EQ(h.ready_marks, 1);
  EXPECT_EQ(h.answer(), std::nullopt) << "a later call answers at once";

  const std::string out = h.console.out();
  EXPECT_NE(
      out.find("arg=serve\narg=--port=" + std::to_string(port) +
               "\nXDG_STATE_HOME=/tmp/korth-state\nZELVO_CLIENT=desktop\nZELVO_EXPERIMENTAL_ICON_DISCOVERY=true\n"),
      std::string::npos)
      << out;
  std::smatch ready;
  // The time is printed in ms or s, and the unit decides the division below: 750ms becomes 0.75.
  // The lower bound of half a second follows from the 500 ms the sidecar waits before it listens.
  ASSERT_TRUE(std::regex_search(out, ready, std::regex("Server ready after ([0-9.]+)(ms|s)\n")));
  EXPECT_EQ(out.find("Server ready after"), out.rfind("Server ready after")) << "printed once";
  const double seconds = std::stod(ready[1]) / (ready[2] == "ms" ? 1000 : 1);
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 3.0);

  // Quitting: the exit hook's line, then the stop.
  const int pid = h.launched_pid;
  std::promise<void> stopped;
  stop_on_exit(h.server, h.console.console, [&] { stopped.set_value(); });
  stopped.get_future().wait();
  // Cuts off what was printed before the exit, leaving only the two lines of the exit hook and the
  // stop, in their order.
  EXPECT_EQ(h.console.out().substr(out.size()), "Received Exit\nKilled server\n");
  EXPECT_TRUE(test::process_gone(pid));
  // A second stop finds the slot empty, since the first one took the child out.
  h.stop();
  EXPECT_TRUE(h.console.out().ends_with("Killed server\nServer state missing\n"));
}

// The ignored SIGTERM stretches the stop, which leaves time to see that the call returned while
// the process was still alive. A stop that blocked would freeze the thread that handles the
// window.
TEST(ServerSupervisor, StoppingNeverWaitsForTheServerOnTheCallersThread) {
  Harness h;  // a server that ignores SIGTERM lasts the whole grace period before SIGKILL
  h.sidecar_env = {{"TEST_LISTEN_AFTER_MS", "0"}, {"TEST_IGNORE_TERM", "1"}};
  h.start(free_port()).join();
  ASSERT_EQ(h.answer(), std::nullopt);
  const int pid = h.launched_pid;
  std::atomic<bool> stopped{false};
  kill_sidecar(h.server, h.console.console, [&] { stopped = true; });
  // Back already, while the server is still there and the stop not reported.
  EXPECT_FALSE(stopped);
  EXPECT_FALSE(test::process_gone(pid));
  EXPECT_EQ(h.console.out().find("Killed server"), std::string::npos);
  // The limit has to outlast the grace period before SIGKILL.
  ASSERT_TRUE(test::eventually([&] { return stopped.load(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(test::process_gone(pid));
  EXPECT_TRUE(h.console.out().ends_with("Killed server\n"));
}

TEST(ServerSupervisor, AServerThatNeverListensFailsAfterTheWaitWithItsNewestLines) {
  Harness h;
  h.sidecar_env = {{"TEST_LINES", "300"}, {"TEST_INVALID_UTF8_AT", "250"}};
  const auto port = free_port();
  h.start(port).join();
  auto answer = h.answer();
  ASSERT_TRUE(answer);
  std::string expected = "Failed to spawn ZELVO Server. Logs:\n";
  for (int i = 101; i <= 300; ++i) expected += "[STDOUT] line " + std::to_string(i) + (i == 250 ? " \uFFFD\n" : "\n");
  EXPECT_EQ(*answer, expected);  // the two argument lines printed first fell out with lines 1 to 100
  EXPECT_EQ(h.ready_marks, 0);
  EXPECT_EQ(h.console.out().find("Server ready after"), std::string::npos);
  EXPECT_NE(h.console.out().find("line 250 \uFFFD\n"), std::string::npos) << "echoed with the replacement too";
  EXPECT_TRUE(h.console.err().ends_with("Failed to spawn ZELVO Server: nothing answered on port " +
                                        std::to_string(port) + " within 7s\n"))
      << "the terminal says so too: " << h.console.err();
  // Running out of time does not end the process: it is still in the slot, and the stop finds and
  // kills it.
  const int pid = h.launched_pid;
  h.stop();
  EXPECT_TRUE(h.console.out().ends_with("Killed server\n"));
  EXPECT_TRUE(test::process_gone(pid));
}

// An empty result means that the server inherits the host's folder. Home is used only when the
// host sits at the root or has no folder, and only if home is an absolute path that exists.
TEST(ServerSupervisor, StartsTheServerInTheHomeFolderWhenTheHostRunsAtTheRoot) {
  const std::filesystem::path home = ::testing::TempDir();
  struct Case {
    std::optional<std::filesystem::path> host_cwd, home, expected;
  };
  const Case cases[] = {
      {"/", home, home},
      {std::nullopt, home, home},             // the host's folder was removed
      {"/work/project", home, std::nullopt},  // a folder the user chose: kept
      {"/", std::nullopt, std::nullopt},
      {"/", "relative/home", std::nullopt},
      {"/", "/nonexistent/home", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(server_working_dir(c.host_cwd, c.home), c.expected)
        << c.host_cwd.value_or("(none)") << " " << c.home.value_or("(none)");
}

// The launch itself fails, so no result is sent and the waiters are released with the general
// sentence. The exact reason goes to the terminal alone, with the path that was tried.
TEST(ServerSupervisor, AMissingSidecarEndsTheTaskAndReleasesEveryWaiterWithTheReasonInTheLog) {
  Harness h;
  h.program = "/nonexistent/zelvo-cli";
  h.start(free_port()).join();
  const std::string reason = "Failed to spawn zelvo: No such file or directory (/nonexistent/zelvo-cli)";
  EXPECT_EQ(h.answer(), "Failed to get server status");
  EXPECT_EQ(h.console.err(), "Failed to start the local server: " + reason + "\n");
  EXPECT_EQ(h.ready_marks, 0);
}

TEST(ServerSupervisor, AStopDuringTheWaitLeavesNoServerBehind) {
  Harness h;  // the server never listens; the window closes while the host waits for it
  auto task = h.start(free_port());
  // The id is set inside the launcher, so the stop may arrive just before or just after the child
  // is stored; the server has to end in both cases.
  ASSERT_TRUE(test::eventually([&] { return h.launched_pid != 0; }));
  const int pid = h.launched_pid;
  h.stop();
  EXPECT_TRUE(h.console.out().ends_with("Killed server\n"));
  EXPECT_TRUE(test::process_gone(pid));
  task.join();  // ends without sitting out the rest of the wait
  // The page still gets the ordinary failure with the log, though the terminal stays silent.
  EXPECT_TRUE(h.answer()->starts_with("Failed to spawn ZELVO Server. Logs:\n"));
  EXPECT_EQ(h.console.err(), "") << "a stop asked for is no failure";
}

}  // namespace
}  // namespace korth
