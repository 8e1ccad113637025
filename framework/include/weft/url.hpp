// URL checks for values the app is built with, so that callers need no URL library of their own.
#pragma once

#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft {

// The absolute URL `text` in its normal written form, or why it is not one.
Result<std::string> normalized_url(std::string_view text);

}  // namespace weft
