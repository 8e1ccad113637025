/*
 * Replaces files as a whole and reads them back whole. Both writers hand replace_file a callback
 * that fills a temporary file; this is flushed, closed and then renamed over the target, in that
 * order, so the target's name does not point at unflushed content. When a step up to the rename
 * fails, the temporary file is removed and the target stays as it was.
 */
#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "weft/unique_fd.hpp"

namespace weft::services {

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it before another system call can change it.
Error os_error(std::string_view what, const fs::path& path) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(errno)};
}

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
Result<void> replace_file(const fs::path& target, mode_t mode, const std::function<bool(int)>& fill) {
  // A bare name such as "a.json" has no parent, so the current folder is used.
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return Error{"Could not create the folder " + dir.string() + ": " + ec.message()};
    fs::permissions(dir, fs::perms::owner_all, ec);
  }

  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkstemp writes the final name into temp.
  std::string temp = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) return os_error("Could not create a temporary file beside", target);
  auto fail = [&](std::string_view what) {
    // Built before unlink, which may overwrite errno.
    Error message = os_error(what, temp);
    ::unlink(temp.c_str());
    return message;
  };
  if (::fchmod(fd.get(), mode) != 0) return fail("Could not set the mode of");
  if (!fill(fd.get())) return fail("Could not write");
  if (::fsync(fd.get()) != 0) return fail("Could not flush");
  // release gives up ownership, so the descriptor is not closed a second time.
  if (::close(fd.release()) != 0) return fail("Could not close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("Could not move into place");

  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir_fd) ::fsync(dir_fd.get());  // the rename itself must survive a crash too
  return {};
}

}  // namespace

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, mode_t mode) {
  return replace_file(target, mode, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

Result<void> copy_file_atomically(const fs::path& target, int source_fd, mode_t mode) {
  return replace_file(target, mode, [&](int fd) {
    std::string buffer(64 * 1024, '\0');
    for (off_t at = 0;;) {
      // pread works at its own offset: copying starts at byte 0 wherever source_fd stands, and
      // leaves its position alone.
      ssize_t n = ::pread(source_fd, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n))) return false;
      at += n;
    }
  });
}

Result<std::optional<std::string>> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::optional<std::string>();
    return os_error("Could not open", path);
  }
  std::ostringstream text;
  // An empty file sets failbit on text, not badbit on in, so it yields an empty string and no
  // error.
  text << in.rdbuf();
  if (in.bad()) return os_error("Could not read", path);
  return std::optional(text.str());
}

}  // namespace weft::services
