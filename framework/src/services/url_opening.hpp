// Handing URLs and folders to the desktop's own handlers.
#pragma once

#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::services {

// The schemes a page may hand to the desktop: opening anything else (a file path, file:, a custom
// scheme) could start a program. A link holding a space or a control character is refused too.
bool is_outside_link(std::string_view url);

// Made by the toolkit backend (gtk/desktop_opening.cpp).
Result<void> open_with_desktop(const std::string& url);
// Shows the item selected in the file manager, or opens its folder when no file manager answers.
Result<void> reveal_in_file_manager(const std::string& path);

}  // namespace weft::services
