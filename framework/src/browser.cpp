/*
 * Passes the URL to the desktop service and returns its result.
 */
#include "weft/browser.hpp"

#include "services/desktop.hpp"

namespace weft {

Result<void> open_in_browser(const std::string& url) { return services::open_with_desktop(url); }

}  // namespace weft
