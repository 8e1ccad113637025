// The per-user base folders of the XDG rules, answered as GLib answers them: a variable that is set
// and not empty is taken as it is, otherwise the folder under the home folder.
#pragma once

#include <filesystem>

namespace weft::detail {

// $HOME when set (even empty), else the user database's entry, else "/".
std::filesystem::path home_folder();
std::filesystem::path user_data_folder();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path user_config_folder();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path user_cache_folder();   // $XDG_CACHE_HOME, else ~/.cache

}  // namespace weft::detail
