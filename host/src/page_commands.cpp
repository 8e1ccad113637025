#include "page_commands.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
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
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  // EVP_EncodeBlock takes an int length: encode in chunks that are a multiple of 3 bytes.
  constexpr std::size_t kChunk = 3 * 1024 * 1024;
  std::size_t written = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - at);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        bytes.data() + at, static_cast<int>(n)));
  }
  out.resize(written);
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
  // The page shows this text on its error page: the reason is what tells the user what to fix.
  if (outcome.failure.empty()) return weft::Error{"Failed to get server status"};
  return weft::Error{"Failed to get server status: " + outcome.failure};
}

}  // namespace korth
