/*
 * Picks the port for the local server. choose_port takes the override when it parses to a non-zero
 * number; otherwise free_loopback_port lets the system pick one for a temporary socket, which
 * closes on return.
 */
#include "port_choice.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fatal.hpp"
#include "weft/unique_fd.hpp"

namespace korth {

std::optional<std::uint16_t> parse_port_override(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Catches a lone "+" as well as empty text; "++80" fails in the loop on its second plus.
  if (digits.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + std::uint32_t(c - '0');
    // Checked after each digit, so the sum never exceeds 65535 * 10 + 9 and cannot overflow:
    // "65536" is refused when 6553 * 10 + 6 is reached.
    if (port > 65535) return std::nullopt;
  }
  return std::uint16_t(port);
}

std::uint32_t choose_port(std::optional<std::string_view> zelvo_port) {
  auto chosen = parse_port_override(zelvo_port);
  if (chosen && *chosen != 0) return *chosen;
  return free_loopback_port();
}

std::uint16_t free_loopback_port() {
  weft::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    fatal_error("Failed to bind to find free port", std::strerror(errno));
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
    fatal_error("Failed to get local address", std::strerror(errno));
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

}  // namespace korth
