// Text from bytes that should be UTF-8 but may not be (a child process's output, a file name).
#pragma once

#include <string>
#include <string_view>

namespace weft {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

}  // namespace weft
