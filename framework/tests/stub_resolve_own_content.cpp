// Test builds link this in place of the asset resolver, which the tests here never reach.
#include "weft/assets.hpp"

namespace weft {

std::variant<AssetResponse, AssetNotFound> resolve_own_content(const AssetProvider&, std::string_view request_path) {
  return AssetNotFound{std::string(request_path)};
}

}  // namespace weft
