#include "preferred_languages.hpp"

#include <algorithm>

namespace weft::detail {

std::vector<std::string> preferred_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const auto& name : locale_names) {
    if (name.empty() || name == "C" || name == "POSIX") continue;
    // "vi.UTF-8" and "sr_RS@latin" are spellings of entries the list also holds in plain form.
    if (name.find_first_of(".@") != std::string::npos) continue;
    std::string tag = name;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

}  // namespace weft::detail
