/*
 * Finds the user's base folders from the environment, with the home folder as the base of each
 * fallback.
 */
#include "user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace weft::detail {

namespace {

std::filesystem::path xdg_folder(const char* variable, const char* under_home) {
  const char* value = std::getenv(variable);
  // Empty counts as unset here, unlike HOME below, where an empty value is returned as an empty
  // path.
  if (value && *value) return value;
  return home_folder() / under_home;
}

}  // namespace

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME")) return home;
  // getpwuid answers null when the user has no entry.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::filesystem::path user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

}  // namespace weft::detail
