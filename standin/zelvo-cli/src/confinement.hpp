#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

// Opening files inside a request's working directory so that nothing can lead outside it: not "..",
// not a symbolic link, and not a folder swapped for a link between a check and the open, because
// there is no separate check. Every open is resolved by the kernel relative to the directory.
namespace zelvo::confinement {

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What an open gave: the descriptor, or the errno that stopped it.
struct Opened {
  Fd fd;
  int error = 0;
};

enum class Links {
  Inside,  // symbolic links are followed while they stay inside the directory
  None,    // no symbolic link is followed at all
};

// `path` as a clean path relative to `root` ("" for the root itself), or nothing when it lies outside
// by its text alone. An absolute path counts when it starts with `root` or with what `root` resolves to.
std::optional<std::string> relative_path(const std::string& root, const std::string& path);

class Root {
 public:
  // Throws a 400 ApiError when the directory cannot be opened.
  explicit Root(std::string directory);
  const std::string& path() const { return path_; }
  // Opens `relative` (as given by relative_path) with open(2) `flags` and `mode`. Leaving the directory
  // gives EXDEV, or ELOOP/ENOTDIR where the kernel cannot resolve beneath a directory itself.
  Opened open(const std::string& relative, int flags, Links links = Links::Inside, mode_t mode = 0) const;

 private:
  std::string path_;
  Fd fd_;
};

// Everything left to read from `fd`; a 500 ApiError when reading fails.
std::string read_all(int fd);

// The component-by-component fallback `Root::open` uses on kernels without openat2: no symbolic link
// is followed at all. Exposed so that it can be tested on kernels that have openat2.
Opened open_without_links(int root_fd, const std::string& relative, int flags, mode_t mode);

}  // namespace zelvo::confinement
