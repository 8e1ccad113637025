// Drives the release-server stand-in (standin/maker-services, TypeScript on Node) from C++ tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <vector>

namespace weft::test {

// Constructing one forks a child that serves the given root and blocks until that child has
// printed its origin; destruction sends SIGTERM and then waits, so no zombie is left. The static
// helpers need no instance and run to completion instead.
class ReleaseStandin {
 public:
  static std::filesystem::path folder() { return WEFT_MAKER_SERVICES_DIR; }
  static bool available() { return std::filesystem::exists(folder() / "node_modules/.bin/tsx"); }

  // Runs one cli.ts command to completion; throws on failure.
  static void run(const std::string& args) {
    // The shell splits the arguments at spaces, as they are pasted in unquoted; only the folder is
    // quoted.
    std::string cmd = "cd '" + folder().string() + "' && node_modules/.bin/tsx src/release/cli.ts " + args;
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("release stand-in failed: " + args);
  }

  // Runs keygen and publish commands (arguments without spaces) in one start of the stand-in.
  static void run_all(const std::vector<std::string>& commands, const std::filesystem::path& scratch) {
    auto list = scratch / "release-commands.txt";
    {
      // The inner scope closes the stream, so the whole list is on disk before the batch command
      // reads it.
      std::ofstream out(list);
      for (const auto& c : commands) out << c << "\n";
    }
    run("batch " + list.string());
  }

  explicit ReleaseStandin(const std::filesystem::path& root) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      // _exit keeps the child from running the exit handlers it inherited from the test process.
      if (::chdir(folder().c_str()) != 0) ::_exit(127);
      ::execl("node_modules/.bin/tsx", "tsx", "src/release/cli.ts", "serve", root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, a child that exits without printing gives end of file
    // here instead of a read that never returns.
    FILE* f = ::fdopen(out[0], "r");
    char line[256] = {};
    bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    std::string text(line);
    if (!ok || !text.starts_with("listening ")) throw std::runtime_error("release stand-in did not start");
    origin_ = text.substr(10, text.find_last_not_of("\r\n") - 9);
  }

  ~ReleaseStandin() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& origin() const { return origin_; }

 private:
  pid_t pid_ = -1;
  std::string origin_;
};

}  // namespace weft::test
