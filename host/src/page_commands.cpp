#include "page_commands.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "weft/unique_fd.hpp"

namespace korth {

std::optional<HostCommand> host_command(std::string_view name) {
  if (name == "ensure_server_started") return HostCommand::EnsureServerStarted;
  if (name == "kill_sidecar") return HostCommand::KillSidecar;
  if (name == "read_file_as_base64") return HostCommand::ReadFileAsBase64;
  if (name == "install_cli") return HostCommand::InstallCli;
  return std::nullopt;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // libsodium, which the framework links anyway, rather than OpenSSL: the program then loads no
  // OpenSSL at all, whose start costs more than half a MiB of every run.
  const std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);  // with its NUL
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);
  return out;
}

weft::Result<std::string> read_file_as_base64(const HandedOver& handed_over, const std::string& path,
                                              std::uintmax_t limit) {
  auto failed = [](const std::string& why) { return weft::Error{"Failed to read file: " + why}; };
  if (!handed_over || !handed_over(path))
    return failed(
        path +
        " was not handed to the app in this session. Drop the file on the window or choose it again, then try again.");
  weft::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return failed(std::strerror(errno));
  const int fd = file.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return failed(std::strerror(EISDIR));
  const auto too_large = failed(path + " is larger than 100 MiB, the most the app reads. Choose a smaller file.");
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return too_large;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > limit) return too_large;  // it grew while being read
  }
  return base64_encode(bytes);
}

weft::Result<void> ensure_server_started_answer(const ReadinessOutcome& outcome) {
  switch (outcome.kind) {
    case ReadinessOutcome::Kind::Success:
      return {};
    case ReadinessOutcome::Kind::Failure:
      return weft::Error{outcome.failure};
    case ReadinessOutcome::Kind::SenderReleased:
      break;
  }
  // The page shows the fixed text; why the start task ended is on standard error, where the task
  // wrote it when it ended ("Failed to start the local server: <reason>").
  return weft::Error{"Failed to get server status"};
}

}  // namespace korth
