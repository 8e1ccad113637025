#include "atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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

std::optional<std::string> write_file_atomically(const fs::path& target, std::string_view bytes, mode_t mode) {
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
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Could not write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("Could not flush");
  if (::close(fd.release()) != 0) return fail("Could not close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("Could not move into place");

  FdOwner dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());  // the rename itself must survive a crash too
  return std::nullopt;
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
