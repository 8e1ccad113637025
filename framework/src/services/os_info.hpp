// What the OS service tells the page about the machine.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace weft::services {

struct OsInfo {
  std::string os_type = "linux";
  std::string family = "unix";
  std::string platform = "linux";
  std::string arch;                   // "x86_64", "aarch64", ...
  std::string exe_extension;          // empty on Linux
  std::string version;                // the distribution's version, else the kernel release
  std::optional<std::string> locale;  // BCP 47, e.g. "vi-VN"
};

OsInfo current_os_info();

// From POSIX locale variables (LC_ALL, then LC_MESSAGES, then LANG): "vi_VN.UTF-8" -> "vi-VN"; "C" and "POSIX" -> none.
std::optional<std::string> locale_from_environment(const std::map<std::string, std::string>& env);

// VERSION_ID from the text of /etc/os-release, unquoted.
std::optional<std::string> os_release_version(const std::string& os_release_text);

}  // namespace weft::services
