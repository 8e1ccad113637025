// Keeps the command-line program a user installed under their home folder in step with the app.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "console.hpp"
#include "weft/semver.hpp"

namespace korth {

// $HOME/.zelvo/bin/zelvo; none when HOME is unset or not valid UTF-8. Touches no file.
std::optional<std::filesystem::path> cli_install_path();

// Copies `source` to `destination` through a temporary file beside it (mode 0755, then an atomic
// rename), creating the folder. The failure text on error.
std::optional<std::string> install_program(const std::filesystem::path& source,
                                           const std::filesystem::path& destination);

// The install step of the page command and the sync: the bundled zelvo-cli becomes the installed CLI.
std::optional<std::string> install_cli();

struct CliSync {
  weft::SemVer app_version;
  std::function<std::optional<std::string>()> install = install_cli;  // failure text or none
  std::chrono::milliseconds version_limit = std::chrono::seconds(10);
  Console* console = &process_console();
};

// Success (none) or the failure text; progress lines go to standard output.
std::optional<std::string> sync_cli(const CliSync& sync);
// sync_cli, with its failure reported on standard error.
void sync_cli_task(const CliSync& sync);

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string trim_unicode_whitespace(const std::string& text);

}  // namespace korth
