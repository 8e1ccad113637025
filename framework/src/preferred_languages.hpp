#pragma once

#include <string>
#include <vector>

namespace weft::detail {

// The system locale names (most preferred first, as GLib lists them: "vi_VN.UTF-8", "vi_VN", "vi",
// "C") as web language tags ("vi-VN", "vi"): encodings and modifiers dropped, the C and POSIX
// locales left out, repeats removed.
std::vector<std::string> preferred_languages(const std::vector<std::string>& locale_names);

}  // namespace weft::detail
