#include "weft/browser.hpp"

#include "services/url_opening.hpp"

namespace weft {

std::optional<std::string> open_in_browser(const std::string& url) {
  auto opened = services::open_with_desktop(url);
  if (!opened) return opened.error();
  return std::nullopt;
}

}  // namespace weft
