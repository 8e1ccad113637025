// The port of the local agent server: from ZELVO_PORT, else a free loopback port.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korth {

// The accepted form of ZELVO_PORT: an optional single "+" and one or more ASCII digits whose value
// is at most 65535 (leading zeros allowed, nothing trimmed). Anything else gives nullopt.
std::optional<std::uint16_t> parse_port_override(std::optional<std::string_view> value);

// The port for this run. ZELVO_PORT=0 counts as unset: nothing can listen on port 0, so taking it
// literally would only make the server start fail after its whole wait.
std::uint32_t choose_port(std::optional<std::string_view> zelvo_port);

// Binds 127.0.0.1 port 0, reads the port the system chose and closes the listener again. A failure
// is fatal ("Failed to bind to find free port", "Failed to get local address").
std::uint16_t free_loopback_port();

}  // namespace korth
