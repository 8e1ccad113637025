/*
 * Gathers the machine's architecture, system version and locale from uname, /etc/os-release and
 * the environment. The two parsers take their input as arguments and touch no system state;
 * current_os_info feeds them the real values.
 */
#include "os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace weft::services {

std::optional<std::string> locale_from_environment(const std::map<std::string, std::string>& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto found = env.find(name);
    if (found == env.end() || found->second.empty()) continue;
    std::string value = found->second;
    // Cuts the encoding and modifier: "ca_ES.UTF-8@valencia" becomes "ca_ES", then "ca-ES".
    value = value.substr(0, value.find_first_of(".@"));
    // This ends the search, so LC_ALL=C hides a LANG of vi_VN.
    if (value.empty() || value == "C" || value == "POSIX") return std::nullopt;
    for (auto& c : value)
      if (c == '_') c = '-';
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> os_release_version(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("VERSION_ID=")) continue;
    std::string value = line.substr(11);
    // The size check keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

OsInfo current_os_info() {
  OsInfo info;
  utsname u{};
  ::uname(&u);
  info.arch = u.machine;
  std::ifstream in("/etc/os-release");
  std::stringstream text;
  text << in.rdbuf();
  // An unreadable file leaves the text empty, which leads to the kernel release.
  info.version = os_release_version(text.str()).value_or(u.release);
  std::map<std::string, std::string> env;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name)) env[name] = v;
  info.locale = locale_from_environment(env);
  return info;
}

}  // namespace weft::services
