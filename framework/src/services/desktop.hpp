// What the stock services ask of the desktop. The toolkit backend answers (gtk/desktop.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::services {

// Opens a link with the desktop's default handler for its kind.
Result<void> open_with_desktop(const std::string& url);
// Shows the item selected in the file manager, or opens its folder when no file manager answers.
Result<void> reveal_in_file_manager(const std::string& path);
// The user's own folder of that name ("desktop", "document", "download", "music", "picture", "video",
// "public", "template") as the desktop's settings place it; nullopt for another name or an unset folder.
std::optional<std::filesystem::path> user_special_folder(std::string_view name);

}  // namespace weft::services
