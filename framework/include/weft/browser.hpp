// Web links that leave the app: handed to the user's default browser.
#pragma once

#include <optional>
#include <string>

namespace weft {

// Opens an http or https URL with the desktop's default handler for it. The error text when it
// could not.
std::optional<std::string> open_in_browser(const std::string& url);

}  // namespace weft
