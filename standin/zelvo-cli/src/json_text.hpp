#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace zelvo {

// JSON text for anything that leaves the process. Values may echo bytes a caller sent (a path, a
// header, a file name) that are not valid UTF-8; those become U+FFFD instead of failing the answer.
inline std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zelvo
