/*
 * Asks the installed program for its version and replaces it when the app's is newer.
 * sync_cli_task calls sync_cli, which finds the path, runs the program, cleans and parses its
 * output, compares, and only then calls the install function held in CliSync, by default
 * install_cli. Failures travel up as weft::Error values, each layer adding its own context, until
 * sync_cli_task prints them. Nothing is kept between calls.
 */
#include "cli_sync.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "duration_format.hpp"
#include "weft/sidecar.hpp"
#include "weft/utf8.hpp"

namespace korth {
namespace {

// `code` stays empty when the program ended without an exit code to report; `out` holds raw bytes,
// not yet checked as UTF-8.
struct VersionOutput {
  std::optional<int> code;
  std::vector<std::uint8_t> out;
};

// Runs `program --version` with empty stdin, collecting stdout, within `limit`.
weft::Result<VersionOutput> run_version(const std::filesystem::path& program, std::chrono::milliseconds limit) {
  auto spawned = weft::SidecarCommand(program).arg("--version").spawn();
  if (!spawned) return spawned.error();
  auto& [child, events] = spawned.value();
  child.close_stdin();
  // Fixed once before the loop, so a program that keeps printing cannot stretch the limit with
  // each event.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  VersionOutput result;
  for (;;) {
    auto event = events->recv_until(deadline);
    // No event ends the wait: the program is killed and the caller gets an error, even if some
    // output had arrived.
    if (!event) break;
    if (event->kind == weft::SidecarEvent::Kind::Stdout)
      result.out.insert(result.out.end(), event->bytes.begin(), event->bytes.end());
    if (event->kind == weft::SidecarEvent::Kind::Terminated) return result.code = event->code, result;
  }
  (void)child.kill(std::chrono::milliseconds(0));
  return weft::Error{"it did not finish within " + format_elapsed(limit)};
}

// utf8_lossy changes only ill-formed bytes, so text that comes back equal was valid. A U+FFFD
// already in the text passes.
bool valid_utf8(std::string_view text) { return weft::utf8_lossy(text) == text; }

}  // namespace

std::optional<std::filesystem::path> cli_install_path() {
  const char* home = std::getenv("HOME");
  if (!home || !valid_utf8(home)) return std::nullopt;
  return std::filesystem::path(home) / ".zelvo/bin" / "zelvo";
}

weft::Result<void> install_program(const std::filesystem::path& source, const std::filesystem::path& destination) {
  auto failed = [&](const std::string& why) {
    return weft::Error{"Failed to install the CLI to " + destination.string() + ": " + why +
                       ". Check that the folder is writable and try again."};
  };
  std::error_code ec;
  std::filesystem::create_directories(destination.parent_path(), ec);
  if (ec) return failed(ec.message());
  // The temporary file shares the destination's folder because a rename cannot cross file systems.
  // The process id keeps two running processes apart: process 4321 writes zelvo.tmp-4321.
  auto temporary = destination;
  temporary += ".tmp-" + std::to_string(::getpid());
  std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return failed("cannot copy " + source.string() + " (" + ec.message() + ")");
  // Set before the rename, so the program is executable from the moment it appears under its final
  // name.
  if (::chmod(temporary.c_str(), 0755) != 0) {
    // The reason is copied first, since the removal may overwrite errno.
    std::string why = std::strerror(errno);
    std::filesystem::remove(temporary, ec);
    return failed(why);
  }
  // Replaces an existing file in one step; until then the previous program stays in place whole.
  std::filesystem::rename(temporary, destination, ec);
  if (ec) {
    // The removal below reuses `ec`, so its message must be saved before.
    std::string why = ec.message();
    std::filesystem::remove(temporary, ec);
    return failed(why);
  }
  return {};
}

weft::Result<void> install_cli() {
  auto destination = cli_install_path();
  if (!destination) return weft::Error{"Failed to install the CLI: HOME is not set. Set HOME and try again."};
  auto bundled = weft::sidecar_command("zelvo-cli");
  if (!bundled) return weft::Error{"Failed to install the CLI: the app's own folder cannot be determined."};
  return install_program(bundled->program(), *destination);
}

std::string trim_unicode_whitespace(const std::string& text) {
  // Unicode White_Space, as UTF-8.
  static constexpr std::array<std::string_view, 25> kWhiteSpace = {
      "\t",           "\n",           "\v",           "\f",           "\r",           " ",
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80"};
  std::string_view s = text;
  // Repeats until a full pass removes nothing, because each entry is tried once per pass. With
  // "1.2.3\n " the first pass removes the space, the second the newline, and the third ends the
  // loop.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (auto ws : kWhiteSpace) {
      if (s.starts_with(ws)) s.remove_prefix(ws.size()), trimmed = true;
      if (s.ends_with(ws)) s.remove_suffix(ws.size()), trimmed = true;
    }
  }
  return std::string(s);
}

weft::Result<void> sync_cli(const CliSync& sync) {
  Console& console = *sync.console;
  auto path = cli_install_path();
  struct stat metadata {};
  // stat follows symbolic links. A missing program counts as success: the sync updates an
  // installation but never makes the first one.
  if (!path || ::stat(path->c_str(), &metadata) != 0) {
    console.out("No CLI installation found, skipping sync\n");
    return {};
  }
  path = cli_install_path();
  if (!path) return weft::Error{"Could not determine CLI install path"};

  auto ran = run_version(*path, sync.version_limit);
  if (!ran) return weft::Error{"Failed to get CLI version: " + ran.error().message};
  const auto& output = ran.value();
  // An empty optional also differs from 0, so a program that ended without an exit code fails here
  // too.
  if (output.code != 0) return weft::Error{"Failed to get CLI version"};

  // Made valid UTF-8 before trimming, so the text can be quoted in the error below; the trim drops
  // the newline a program usually prints after its version.
  std::string text = trim_unicode_whitespace(
      weft::utf8_lossy(std::string_view(reinterpret_cast<const char*>(output.out.data()), output.out.size())));
  auto parsed = weft::parse_semver(text);
  if (!parsed) return weft::Error{"Failed to parse CLI version '" + text + "': " + parsed.error().message};
  const auto& installed = parsed.value();

  const std::string installed_text = weft::to_string(installed), app_text = weft::to_string(sync.app_version);
  // An equal or newer installation is left alone, so the sync never downgrades.
  if (weft::compare_with_build(installed, sync.app_version) >= 0) {
    console.out("CLI version " + installed_text + " is up to date (app version: " + app_text + "), skipping sync\n");
    return {};
  }
  console.out("CLI version " + installed_text + " is older than app version " + app_text + ", syncing\n");
  // This `installed` is the install's result and hides the version of the same name; its error is
  // passed on unchanged.
  if (auto installed = sync.install(); !installed) return installed;
  console.out("Synced installed CLI\n");
  return {};
}

void sync_cli_task(const CliSync& sync) {
  if (auto synced = sync_cli(sync); !synced) sync.console->err("Failed to sync CLI: " + synced.error().message + "\n");
}

}  // namespace korth
