#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "utf8.hpp"

namespace boost::asio {
class io_context;
}

namespace zelvo {

using json = nlohmann::json;

// One shell in a pseudo-terminal. Its output is read on the server's I/O thread and handed,
// as valid UTF-8 pieces, to whoever is connected at that moment (no replay of older output).
class Pty : public std::enable_shared_from_this<Pty> {
 public:
  using Listener = std::function<void(const std::string& text, bool ended)>;

  Pty(boost::asio::io_context& io, json info, int master_fd, pid_t pid);
  ~Pty();

  json info();
  void set_title(const std::string& title);
  void resize(int rows, int cols);
  void write(const std::string& input);
  int listen(Listener listener);
  void unlisten(int token);
  // Ends the shell and everything in its process group.
  void terminate();

  void start_reading();

 private:
  void write_next();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class PtyManager {
 public:
  explicit PtyManager(boost::asio::io_context& io) : io_(io) {}
  ~PtyManager() { shutdown(); }

  // body: command?, args?, cwd? (inside `directory`), title?, env?, size?{rows, cols}
  json create(const std::string& directory, const json& body);
  std::shared_ptr<Pty> find(const std::string& id);
  json list();
  json update(const std::string& id, const json& body);
  bool remove(const std::string& id);
  void shutdown();

 private:
  boost::asio::io_context& io_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Pty>> ptys_;
};

}  // namespace zelvo
