// Keeps the command-line program a user installed under their home folder in step with the app.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console.hpp"
#include "weft/result.hpp"
#include "weft/semver.hpp"

namespace korth {

// $HOME/.zelvo/bin/zelvo; none when HOME is unset or not valid UTF-8. Touches no file.
std::optional<std::filesystem::path> cli_install_path();

// Copies `source` to `destination` through a temporary file beside it (mode 0755, then an atomic
// rename), creating the folder.
weft::Result<void> install_program(const std::filesystem::path& source, const std::filesystem::path& destination);

// The install step of the page command and the sync: the bundled zelvo-cli becomes the installed CLI.
weft::Result<void> install_cli();

struct CliSync {
  weft::SemVer app_version;
  std::function<weft::Result<void>()> install = install_cli;
  std::chrono::milliseconds version_limit = std::chrono::seconds(10);
  Console* console = &process_console();
};

// Progress lines go to standard output.
weft::Result<void> sync_cli(const CliSync& sync);
// sync_cli, with its failure reported on standard error.
void sync_cli_task(const CliSync& sync);

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string trim_unicode_whitespace(const std::string& text);

}  // namespace korth
