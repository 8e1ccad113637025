// One running instance per user and app: the first start listens on a Unix socket named after the
// app's identifier; a later start hands its arguments and working folder to it and ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace weft {

struct SecondStart {
  std::vector<std::string> args;  // the later start's arguments, its program path first
  std::string cwd;                // its working folder
};

// $XDG_RUNTIME_DIR/<identifier>.instance; without XDG_RUNTIME_DIR, a folder under the temporary
// folder that only this user can enter.
std::filesystem::path single_instance_socket_path(const std::string& identifier);

class InstanceListener {
 public:
  struct Impl;
  explicit InstanceListener(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  ~InstanceListener();  // stops listening and removes the socket
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  // Stops listening now (before a restart execs the next instance).
  void release();

 private:
  std::shared_ptr<Impl> impl_;
};

struct InstanceClaim {
  enum class Outcome {
    First,        // this is the running instance: `listener` hears later starts
    HandedOver,   // another instance runs and took our arguments: end with exit code 0
    Unavailable,  // neither worked (`error` says why): run without the guarantee
  } outcome = Outcome::Unavailable;
  std::unique_ptr<InstanceListener> listener;
  std::string error;
};

// `on_second_start` runs on the listener's own thread, once per later start. Only peers of the same
// user are heard.
InstanceClaim claim_single_instance(const std::filesystem::path& socket_path,
                                    std::function<void(SecondStart)> on_second_start, const SecondStart& self);

}  // namespace weft
