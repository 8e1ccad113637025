// The framework's own page scripts, compiled in. The application context lists them in the order
// in which every webview gets them.
#pragma once

#include <string_view>

namespace weft {

// Creates the page-global framework object `window.__WEFT__` with its core members.
std::string_view core_page_script();

}  // namespace weft
