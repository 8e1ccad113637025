#include "atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace weft::services {

namespace fs = std::filesystem;

namespace {

std::string os_error(std::string_view what, const fs::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

class FdOwner {
 public:
  explicit FdOwner(int fd) : fd_(fd) {}
  ~FdOwner() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdOwner(const FdOwner&) = delete;
  FdOwner& operator=(const FdOwner&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

namespace {

// Writes all of `data` to `fd`; false with errno set when the system refuses.
bool write_all(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary file is filled by `fill`, which answers false with errno set when writing failed.
std::optional<std::string> replace_file(const fs::path& target, mode_t mode, const std::function<bool(int)>& fill) {
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return "Could not create the folder " + dir.string() + ": " + ec.message();
    fs::permissions(dir, fs::perms::owner_all, ec);
  }

  std::string temp = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  FdOwner fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return os_error("Could not create a temporary file beside", target);
  auto fail = [&](std::string_view what) {
    std::string message = os_error(what, temp);
    ::unlink(temp.c_str());
    return message;
  };
  if (::fchmod(fd.get(), mode) != 0) return fail("Could not set the mode of");
  if (!fill(fd.get())) return fail("Could not write");
  if (::fsync(fd.get()) != 0) return fail("Could not flush");
  if (::close(fd.release()) != 0) return fail("Could not close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("Could not move into place");

  FdOwner dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());  // the rename itself must survive a crash too
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_atomically(const fs::path& target, std::string_view bytes, mode_t mode) {
  return replace_file(target, mode, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

std::optional<std::string> copy_file_atomically(const fs::path& target, int source_fd, mode_t mode) {
  return replace_file(target, mode, [&](int fd) {
    std::string buffer(64 * 1024, '\0');
    for (off_t at = 0;;) {
      ssize_t n = ::pread(source_fd, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n))) return false;
      at += n;
    }
  });
}

std::optional<std::string> read_whole_file(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) error = os_error("Could not open", path);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = os_error("Could not read", path);
    return std::nullopt;
  }
  return text.str();
}

}  // namespace weft::services
