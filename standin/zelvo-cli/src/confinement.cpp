/*
 * Turns a request's path into text relative to a root folder, then opens it beneath a descriptor
 * held on that folder. relative_path judges the text alone; Root::open leaves links to the kernel,
 * which judges them while it resolves. When openat2 cannot be used, open_without_links walks the
 * components one by one. Failed opens come back as an errno in Opened, while the Root constructor
 * and read_all throw.
 */
#include "confinement.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "http_types.hpp"

namespace zelvo::confinement {
namespace fs = std::filesystem;

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Expects a normalized path, where a remaining ".." can only stand at the front: "a/../../b"
// arrives as "../b" and is refused, while "..a" is an ordinary name and passes.
std::optional<std::string> inside(const fs::path& normal) {
  auto text = normal.generic_string();
  if (text.empty() || text == ".") return std::string();
  if (normal.is_absolute() || *normal.begin() == "..") return std::nullopt;
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Set once openat2 turns out to be missing (an old kernel, or a sandbox that filters it).
std::atomic<bool> no_openat2{false};

}  // namespace

std::optional<std::string> relative_path(const std::string& root, const std::string& path) {
  fs::path requested(path);
  if (!requested.is_absolute()) return inside(requested.lexically_normal());
  std::error_code ec;
  // A root that is itself a link has two spellings, so both are tried; canonical gives an empty
  // path on error, which is skipped. With root /w, "/w/a/../b" gives "b", while "/x" becomes
  // "../x" and is refused.
  for (const auto& base : {fs::path(root), fs::canonical(root, ec)}) {
    if (base.empty()) continue;
    auto relative = requested.lexically_normal().lexically_relative(base.lexically_normal());
    if (auto found = inside(relative)) return found;
  }
  return std::nullopt;
}

Root::Root(std::string directory) : path_(std::move(directory)) {
  fd_ = Fd(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd_) {
    throw bad_request("Directory \"" + path_ + "\" cannot be opened. Choose a folder that exists and try again.");
  }
}

Opened Root::open(const std::string& relative, int flags, Links links, mode_t mode) const {
  if (!no_openat2.load()) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 fails with EINVAL when a mode is given without O_CREAT.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (links == Links::None ? RESOLVE_NO_SYMLINKS : 0);
    auto fd = ::syscall(SYS_openat2, fd_.get(), relative.empty() ? "." : relative.c_str(), &how, sizeof how);
    if (fd >= 0) return {Fd(static_cast<int>(fd)), 0};
    // Only these two errors lead to the fallback; another errno is the answer for this path. EPERM
    // may concern this one open, so it does not switch openat2 off for later calls.
    if (errno != ENOSYS && errno != EPERM) return {Fd(), errno};
    if (errno == ENOSYS) no_openat2 = true;
  }
  return open_without_links(fd_.get(), relative, flags, mode);
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ApiError(500, "UnknownError", std::string("Reading the file failed: ") + std::strerror(errno) + ".");
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

Opened open_without_links(int root_fd, const std::string& relative, int flags, mode_t mode) {
  std::vector<std::string> names;
  for (const auto& part : fs::path(relative)) {
    auto name = part.string();
    if (name == "..") return {Fd(), EXDEV};
    if (!name.empty() && name != "." && name != "/") names.push_back(name);
  }
  // O_NOFOLLOW on every step: each one is opened only when it is a real folder at that moment.
  std::vector<Fd> held;
  // root_fd stays the caller's and is kept out of held; the folders opened on the way down close
  // on return.
  int at = root_fd;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    int fd = ::openat(at, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {Fd(), errno};
    held.emplace_back(fd);
    at = fd;
  }
  int fd = names.empty() ? ::openat(at, ".", flags | O_CLOEXEC, mode)
                         : ::openat(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return {Fd(), errno};
  return {Fd(fd), 0};
}

}  // namespace zelvo::confinement
