// The host's four page commands: which name is which, and the bodies that need no window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server_supervisor.hpp"
#include "weft/result.hpp"

namespace korth {

enum class HostCommand { EnsureServerStarted, KillSidecar, ReadFileAsBase64, InstallCli };

// Exact, byte-for-byte match of the four names; anything else is not a host command.
std::optional<HostCommand> host_command(std::string_view name);

constexpr std::uintmax_t kReadFileLimit = 100ull * 1024 * 1024;

// Standard Base64 with padding and no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// True for a path the app handed to the page this run (a file the user dropped on the window).
using HandedOver = std::function<bool(const std::string& path)>;

// Reads a file that was handed to the page, up to the limit, as Base64. The failure text starts
// with "Failed to read file: ".
weft::Result<std::string> read_file_as_base64(const HandedOver& handed_over, const std::string& path,
                                              std::uintmax_t limit = kReadFileLimit);

// What ensure_server_started answers for each readiness outcome: success to resolve with null, or the
// rejection text ("Failed to get server status", followed by ": " and the reason when the start task
// left one).
weft::Result<void> ensure_server_started_answer(const ReadinessOutcome& outcome);

}  // namespace korth
