#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <thread>

#include "test_client.hpp"

namespace zelvo::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class TerminalClient {
 public:
  TerminalClient(std::uint16_t port, const std::string& target, const std::string& origin = "") : ws_(io_) {
    tcp::resolver resolver(io_);
    asio::connect(beast::get_lowest_layer(ws_), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
      if (!origin.empty()) request.set(beast::http::field::origin, origin);
    }));
    ws_.handshake(response_, "127.0.0.1:" + std::to_string(port), target, ec);
  }
  beast::error_code ec;
  websocket::response_type response_;

  void send(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }

  // Reads text frames until the output holds `wanted`; every frame must be valid UTF-8 by itself.
  bool read_until(const std::string& wanted, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    beast::get_lowest_layer(ws_).non_blocking(false);
    while (output.find(wanted) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      struct timeval tv {
        0, 100000
      };
      ::setsockopt(beast::get_lowest_layer(ws_).native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      beast::flat_buffer buffer;
      beast::error_code read_ec;
      ws_.read(buffer, read_ec);
      if (read_ec == websocket::error::closed) return false;
      if (read_ec) {
        if (read_ec == asio::error::would_block || read_ec == asio::error::try_again ||
            read_ec == asio::error::timed_out)
          continue;
        last_error = read_ec;
        return false;
      }
      EXPECT_TRUE(ws_.got_text());
      frames.push_back(beast::buffers_to_string(buffer.data()));
      output += frames.back();
    }
    return true;
  }

  std::string output;
  std::vector<std::string> frames;
  beast::error_code last_error;

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

TEST(Terminal, EchoResizeAndRemove) {
  Running running;
  auto created = running.call("POST", "/pty", {{"title", "Terminal 1"}, {"env", {{"ZELVO_PANE", "pane-1"}}}},
                              {{"x-quenra-directory", running.project.path}});
  ASSERT_EQ(created.status, 200) << created.body;
  auto pty = created.json_body();
  auto id = pty["id"].get<std::string>();
  EXPECT_EQ(id.rfind("pty_", 0), 0u);
  EXPECT_EQ(pty["cwd"], running.project.path);
  EXPECT_EQ(running.call("GET", "/pty/" + id).json_body()["title"], "Terminal 1");
  EXPECT_EQ(running.call("GET", "/pty").json_body().size(), 1u);

  TerminalClient client(running.port(), "/pty/" + id + "/connect?directory=" + running.project.path,
                        "korth://localhost");
  ASSERT_FALSE(client.ec) << client.ec.message();
  client.send("echo h\"\"i $ZELVO_PANE\n");  // the echoed input reads h""i, so only the command's output reads hi
  EXPECT_TRUE(client.read_until("hi pane-1\r\n"));

  auto resized = running.call("PUT", "/pty/" + id, {{"title", "Build"}, {"size", {{"rows", 33}, {"cols", 101}}}});
  ASSERT_EQ(resized.status, 200);
  EXPECT_EQ(resized.json_body()["title"], "Build");
  client.send("stty size\n");
  EXPECT_TRUE(client.read_until("33 101"));
  EXPECT_EQ(running.call("PUT", "/pty/" + id, {{"size", {{"rows", 0}, {"cols", 10}}}}).status, 400);

  // A character whose bytes the shell writes apart still arrives whole.
  client.send("printf '\\360\\237'; sleep 0.3; printf '\\230\\200\\n'\n");
  EXPECT_TRUE(client.read_until("\xF0\x9F\x98\x80"));

  auto pid = pty["pid"].get<pid_t>();
  EXPECT_EQ(running.call("DELETE", "/pty/" + id).status, 200);
  EXPECT_NE(::kill(pid, 0), 0);  // the shell is gone
  EXPECT_FALSE(client.read_until("never"));
  EXPECT_EQ(running.call("GET", "/pty/" + id).status, 404);
  EXPECT_EQ(running.call("DELETE", "/pty/" + id).status, 404);
}

TEST(Terminal, HandshakeRefusals) {
  Running running;
  auto id = running.call("POST", "/pty", json::object()).json_body()["id"].get<std::string>();
  struct Case {
    std::string target, origin;
    int status;
  };
  const std::vector<Case> cases = {
      {"/pty/pty_unknown/connect", "", 404},
      {"/pty/" + id + "/connect", "http://evil.example", 403},
#ifndef ZELVO_DEV_SERVER
      {"/pty/" + id + "/connect", "http://localhost:1420", 403},
#endif
  };
  EXPECT_EQ(running.call("GET", "/pty/" + id + "/connect").status, 426);  // not without the upgrade
  for (const auto& c : cases) {
    TerminalClient client(running.port(), c.target, c.origin);
    EXPECT_TRUE(client.ec);
    EXPECT_EQ(client.response_.result_int(), c.status) << c.target;
  }
}

TEST(Terminal, AProgramThatReadsNothingDoesNotHoldTheServer) {
  Running running;
  auto id = running.call("POST", "/pty", {{"command", "sleep"}, {"args", {"30"}}}).json_body()["id"].get<std::string>();
  TerminalClient client(running.port(), "/pty/" + id + "/connect");
  ASSERT_FALSE(client.ec);
  client.send(std::string(512 * 1024, 'x'));  // far more than the terminal's input buffer
  EXPECT_EQ(running.call("GET", "/global/health").status, 200);
  EXPECT_EQ(running.call("DELETE", "/pty/" + id).status, 200);
}

TEST(Terminal, TheShellHoldsNoneOfTheServersSockets) {
  Running running;
  auto out = running.project.path + "/sockets.txt";
  auto created = running.call(
      "POST", "/pty", {{"command", "/bin/sh"}, {"args", {"-c", "ls -l /proc/$$/fd | grep -c socket > " + out}}});
  ASSERT_EQ(created.status, 200) << created.body;
  std::string count;
  for (int i = 0; i < 100 && count.empty(); ++i) {
    std::this_thread::sleep_for(20ms);
    std::ifstream(out) >> count;
  }
  EXPECT_EQ(count, "0");
}

TEST(Terminal, ShutdownEndsTheShells) {
  Running running;
  auto pid = running.call("POST", "/pty", json::object()).json_body()["pid"].get<pid_t>();
  EXPECT_EQ(::kill(pid, 0), 0);
  running.server->signal(SIGTERM);
  EXPECT_EQ(running.server->wait_exit(), 0);
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
}  // namespace zelvo::test
