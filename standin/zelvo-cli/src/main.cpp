// zelvo-cli: `--version`, or `serve --port=N` on 127.0.0.1. Test switches are environment variables (see README).
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app.hpp"
#include "catalog.hpp"
#include "pty.hpp"
#include "routes.hpp"
#include "server.hpp"
#include "sqlite_memory.hpp"
#include "turn_repair.hpp"

namespace asio = boost::asio;

namespace {

std::optional<long> env_number(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  try {
    return std::stol(text);
  } catch (const std::exception&) {
    std::cerr << name << " must be a number; ignoring \"" << text << "\"\n";
    return std::nullopt;
  }
}

bool env_flag(const char* name) {
  const char* text = std::getenv(name);
  return text && *text && std::string(text) != "0";
}

int usage() {
  std::cerr << "usage: zelvo-cli --version\n       zelvo-cli serve --port=<port>\n";
  return 2;
}

std::string state_dir() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = xdg && *xdg ? xdg : std::filesystem::path(home ? home : "/tmp") / ".local" / "state";
  return (base / "zelvo").string();
}

int serve(std::uint16_t port) {
  if (auto code = env_number("ZELVO_TEST_EXIT_CODE")) return static_cast<int>(*code);
  if (env_flag("ZELVO_TEST_INVALID_UTF8")) {
    std::cout << "invalid utf-8 follows: \xC3\x28 \xFF\xFE end" << std::endl;
    std::cerr << "invalid utf-8 on stderr: \xE2\x82 end" << std::endl;
  }
  bool wait_only = false;
  if (auto lines = env_number("ZELVO_TEST_PRINT_LINES")) {
    for (long i = 1; i <= *lines; ++i) std::cout << "line " << i << "\n";
    std::cout.flush();
    wait_only = true;
  }
  wait_only = wait_only || env_flag("ZELVO_TEST_NEVER_LISTEN");

  ::signal(SIGPIPE, SIG_IGN);
  // Event frames are made on a turn's thread and freed on the I/O thread; with one malloc arena per
  // thread that hand-over left the peak memory ten times higher while a reply streamed to many readers.
  ::mallopt(M_ARENA_MAX, 2);
  asio::io_context io(1);

  zelvo::ServerOptions options;
  options.port = port;
  options.cwd = std::filesystem::current_path().string();
  options.state_dir = state_dir();
  options.home = std::getenv("HOME") ? std::getenv("HOME") : "/";
  options.stream_delay_ms = static_cast<int>(env_number("ZELVO_STREAM_DELAY_MS").value_or(10));

  std::unique_ptr<zelvo::Store> store;
  try {
    store = std::make_unique<zelvo::Store>(options.state_dir + "/zelvo.db");
    if (auto repaired = zelvo::repair_interrupted_turns(*store, zelvo::now_ms())) {
      std::cerr << "zelvo-cli: marked " << repaired << " unfinished repl" << (repaired == 1 ? "y" : "ies")
                << " of an earlier run as aborted\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "zelvo-cli cannot start: " << error.what() << "\n";
    return 1;
  }
  zelvo::App app(options, std::move(store),
                 static_cast<std::size_t>(env_number("ZELVO_EVENT_QUEUE_BYTES").value_or(16 << 20)));
  zelvo::PtyManager ptys(io);
  app.ptys = &ptys;
  auto router = zelvo::make_router(app);
  zelvo::ServerSettings settings;
  settings.heartbeat_ms = static_cast<int>(env_number("ZELVO_HEARTBEAT_MS").value_or(10000));
  zelvo::Server server(io, app, router, settings);

  bool stopping = false;
  asio::steady_timer deadline(io);
  asio::steady_timer branch_poll(io);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  auto shutdown = [&](const std::string& why) {
    if (stopping) return;
    stopping = true;
    std::cout << "zelvo-cli stopping (" << why << ")" << std::endl;
    server.stop();
    app.shutdown();  // every running turn writes its last records before this returns
    ptys.shutdown();
    signals.cancel();
    branch_poll.cancel();
    // A moment for the closing handshakes of open connections, then out.
    deadline.expires_after(std::chrono::milliseconds(100));
    deadline.async_wait([&](boost::system::error_code) { io.stop(); });
  };

  signals.async_wait([&](boost::system::error_code ec, int signal) {
    if (!ec) shutdown(signal == SIGINT ? "SIGINT" : "SIGTERM");
  });

  // The host keeps our standard input open; its end means the host has gone. The reader thread
  // outlives this function, so it only posts while `watch->io` is still set.
  struct StdinWatch {
    std::mutex mutex;
    asio::io_context* io = nullptr;
    std::function<void()> on_end;
  };
  auto watch = std::make_shared<StdinWatch>();
  if (!env_flag("ZELVO_IGNORE_STDIN")) {
    watch->io = &io;
    watch->on_end = [&shutdown] { shutdown("end of standard input"); };
    std::thread([watch] {
      char buffer[256];
      while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      std::lock_guard lock(watch->mutex);
      if (watch->io) asio::post(*watch->io, watch->on_end);
    }).detach();
  }

  bool failed = false;
  // Nothing tells us when a branch is switched or a file the page read is changed outside; a look every
  // second is enough for a status line and an open file tab.
  std::function<void()> poll_branches = [&] {
    branch_poll.expires_after(std::chrono::seconds(1));
    branch_poll.async_wait([&](boost::system::error_code ec) {
      if (ec || stopping) return;
      app.poll_branches();
      app.poll_files();
      poll_branches();
    });
  };
  poll_branches();

  auto start_listening = [&] {
    try {
      auto bound = server.listen(port);
      std::cout << "zelvo-cli " << zelvo::catalog::kVersion << " listening on http://127.0.0.1:" << bound << std::endl;
    } catch (const std::exception& error) {
      std::cerr << "zelvo-cli cannot listen on 127.0.0.1:" << port << ": " << error.what() << "\n";
      shutdown("listen failed");
      failed = true;
    }
  };
  asio::steady_timer delay(io);
  if (!wait_only) {
    auto delay_ms = env_number("ZELVO_TEST_LISTEN_DELAY_MS").value_or(0);
    delay.expires_after(std::chrono::milliseconds(delay_ms));
    delay.async_wait([&](boost::system::error_code ec) {
      if (!ec && !stopping) start_listening();
    });
  }

  // Connections catch their own failures; this is the last line for anything else an I/O handler
  // throws, so that it costs that handler's work rather than the whole server.
  for (;;) {
    try {
      io.run();
      break;
    } catch (const std::exception& error) {
      std::cerr << "zelvo-cli: unexpected failure, still serving: " << error.what() << "\n";
    }
  }
  {
    std::lock_guard lock(watch->mutex);
    watch->io = nullptr;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a database: a caller's query is then bounded in SQLite's memory on its own.
  zelvo::sql::install_thread_budgets();
  if (argc >= 2 && std::string(argv[1]) == "--version") {
    std::cout << zelvo::catalog::kVersion << std::endl;
    return 0;
  }
  if (argc < 2 || std::string(argv[1]) != "serve") return usage();
  long port = 4096;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg.rfind("--port=", 0) == 0) {
      value = arg.substr(7);
    } else if (arg == "--port" && i + 1 < argc) {
      value = argv[++i];
    } else {
      return usage();
    }
    try {
      port = std::stol(value);
    } catch (const std::exception&) {
      port = -1;
    }
    if (port < 0 || port > 65535) {
      std::cerr << "zelvo-cli: --port needs a number from 0 to 65535, not \"" << value << "\"\n";
      return 2;
    }
  }
  return serve(static_cast<std::uint16_t>(port));
}
