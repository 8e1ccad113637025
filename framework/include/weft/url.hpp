// URL helpers, so that callers need no URL library of their own.
#pragma once

#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft {

// The absolute URL `text` in its normal written form, or why it is not one.
Result<std::string> normalized_url(std::string_view text);

// "%XY" with two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view in);

}  // namespace weft
