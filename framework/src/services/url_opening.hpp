// Which links a page may hand to the desktop's own handlers.
#pragma once

#include <string_view>

namespace weft::services {

// The schemes a page may hand to the desktop: opening anything else (a file path, file:, a custom
// scheme) could start a program. A link holding a space or a control character is refused too.
bool is_outside_link(std::string_view url);

}  // namespace weft::services
