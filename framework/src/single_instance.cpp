/*
 * Lets the first start of an app own a Unix socket and later starts pass it their arguments and
 * folder. claim_single_instance first tries to hand over to a listener; if none answers, it binds
 * the socket and starts a thread that serves later starts. The exchange is one line of JSON
 * answered by "ok", between processes of the same user. release() stops that thread through a pipe
 * and removes the socket file.
 */
#include "weft/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "weft/unique_fd.hpp"

namespace weft {
namespace {

constexpr std::size_t kMaxMessage = 1 << 20;

std::string error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

bool make_address(const std::filesystem::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating zero must fit too: with Linux's 108-byte `sun_path`, 107 characters are the
  // longest path accepted.
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Asks the kernel for the peer's user id instead of relying on anything the peer sends. Both sides
// of the exchange use it.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE, which by default
    // would end the app.
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to the first line feed, waiting at most `timeout_ms` for each piece.
std::optional<std::string> read_line(int fd, int timeout_ms) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A peer that closes before sending a line feed gives no line, even if some text arrived.
    if (n <= 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
    if (auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
    // Tested after each piece, so an unfinished line grows to at most 4096 bytes over the limit
    // before it is refused.
    if (text.size() > kMaxMessage) return std::nullopt;
  }
}

// Hands `self` to the running instance. False when nothing listens there.
bool hand_over(const sockaddr_un& addr, const SecondStart& self) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || !same_user(fd.get()))
    return false;
  nlohmann::json message = {{"args", self.args}, {"cwd", self.cwd}};
  // dump() escapes line feeds inside arguments, so the message stays on one line. The replace
  // handler keeps an argument that is not valid UTF-8 from throwing, at the price of altered
  // characters.
  return write_all(fd.get(), message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n") &&
         read_line(fd.get(), 5000) == "ok";
}

}  // namespace

// State of the listening side. `wake_write` is what ends serve(), which otherwise sits in a poll
// without a timeout.
struct InstanceListener::Impl {
  UniqueFd fd;
  UniqueFd wake_read, wake_write;
  std::filesystem::path path;
  std::thread thread;
  std::atomic<bool> released{false};

  void serve(const std::function<void(SecondStart)>& on_second_start) {
    for (;;) {
      pollfd fds[2] = {{fd.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      UniqueFd peer(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) continue;
      if (same_user(peer.get())) {
        auto line = read_line(peer.get(), 5000);
        auto message = line ? nlohmann::json::parse(*line, nullptr, false) : nlohmann::json();
        // On a non-const object, operator[] adds a missing key as null, so an incomplete message
        // fails these tests instead of throwing.
        if (message.is_object() && message["args"].is_array() && message["cwd"].is_string()) {
          SecondStart start;
          for (const auto& arg : message["args"])
            if (arg.is_string()) start.args.push_back(arg.get<std::string>());
          start.cwd = message["cwd"].get<std::string>();
          // Answered before the callback, so its running time does not count against the other
          // process's five-second wait.
          write_all(peer.get(), "ok\n");
          on_second_start(std::move(start));
        }
      }
    }
  }

  // Only the first call acts, so an explicit release and the later destructor can both come here.
  // The wake byte must precede the join, or the join would wait on a thread still in poll.
  void release() {
    if (released.exchange(true)) return;
    (void)!::write(wake_write.get(), "x", 1);
    if (thread.joinable()) {
      // A thread cannot join itself, which matters if release() is called from the second-start
      // callback.
      if (thread.get_id() == std::this_thread::get_id()) thread.detach();
      else thread.join();
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    fd.reset();
    wake_read.reset();
    wake_write.reset();
  }
};

InstanceListener::~InstanceListener() { impl_->release(); }

void InstanceListener::release() { impl_->release(); }

// Without a usable XDG_RUNTIME_DIR the socket goes to a per-user folder under the temp folder,
// such as weft-1000 for user id 1000.
std::filesystem::path single_instance_socket_path(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / (identifier + ".instance");
  auto folder = std::filesystem::temp_directory_path() / ("weft-" + std::to_string(::getuid()));
  ::mkdir(folder.c_str(), 0700);
  return folder / (identifier + ".instance");
}

InstanceClaim claim_single_instance(const std::filesystem::path& socket_path,
                                    std::function<void(SecondStart)> on_second_start, const SecondStart& self) {
  InstanceClaim claim;
  sockaddr_un addr;
  if (!make_address(socket_path, addr)) {
    claim.error = "the socket path is too long: " + socket_path.string();
    return claim;
  }
  // Two attempts: a start that races ours may bind between our connect and our bind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (hand_over(addr, self)) {
      claim.outcome = InstanceClaim::Outcome::HandedOver;
      return claim;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
      claim.error = error_text("cannot create the instance socket");
      return claim;
    }
    // Nothing answered: a socket file left there belongs to an instance that died.
    std::error_code ec;
    // Removed on the first attempt only: by the second, the file may belong to the rival whose
    // bind beat ours, and the next hand_over should reach it.
    if (attempt == 0) std::filesystem::remove(socket_path, ec);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd.get(), 8) == 0) {
      auto impl = std::make_shared<InstanceListener::Impl>();
      impl->fd = std::move(fd);
      impl->path = socket_path;
      int wake[2];
      if (::pipe2(wake, O_CLOEXEC) != 0) {
        claim.error = error_text("cannot create the instance listener's wake pipe");
        return claim;
      }
      impl->wake_read.reset(wake[0]);
      impl->wake_write.reset(wake[1]);
      // The thread holds a plain pointer, so the Impl has to outlive serve(); the listener's
      // destructor goes through release() for this.
      impl->thread = std::thread([impl = impl.get(), fn = std::move(on_second_start)] { impl->serve(fn); });
      claim.outcome = InstanceClaim::Outcome::First;
      claim.listener = std::make_unique<InstanceListener>(std::move(impl));
      return claim;
    }
    claim.error = error_text("cannot listen on " + socket_path.string());
  }
  return claim;
}

}  // namespace weft
