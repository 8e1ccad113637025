#include "url_opening.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace weft::services {

bool is_outside_link(std::string_view url) {
  // A desktop handler may split a link at a space or a line break and read the rest as another
  // argument or link, so such a link is never handed over whole.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "mailto" || scheme == "tel") return colon + 1 < url.size();
  return (scheme == "http" || scheme == "https") && url.substr(colon).starts_with("://") && url.size() > colon + 3;
}

}  // namespace weft::services
