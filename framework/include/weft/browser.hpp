// Web links that leave the app: handed to the user's default browser.
#pragma once

#include <string>

#include "weft/result.hpp"

namespace weft {

// Opens an http or https URL with the desktop's default handler for it.
Result<void> open_in_browser(const std::string& url);

}  // namespace weft
