// How the framework reaches the embedded web interface, and the rule that answers own-content requests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace weft {

struct CspHash {
  enum class Kind { Script, Style } kind = Kind::Script;
  std::string_view value;  // "'sha256-<base64>'"
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  virtual void setup() {}
  // Decompressed bytes of exactly this key; decompressed anew on every call.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every entry with its stored (compressed) body, in table order.
  virtual void iterate(
      const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn) const = 0;
  virtual std::vector<CspHash> csp_hashes(std::string_view html_key) const = 0;
};

struct AssetResponse {
  std::string key;  // the asset key that answered
  std::string mime_type;
  std::vector<std::uint8_t> body;
};

struct AssetNotFound {
  std::string path;
  std::string message() const { return "asset not found: " + path; }
};

// The table holds the asset but cannot give its body back: the program itself is damaged.
struct AssetUnreadable {
  std::string key;
  std::string reason;
  std::string message() const { return "asset " + key + " cannot be read: " + reason; }
};

using OwnContentAnswer = std::variant<AssetResponse, AssetNotFound, AssetUnreadable>;

// Answers a request for the app's own content from the table: trailing "/", percent-decoding, the
// fallbacks to "<path>.html", "<path>/index.html" and "index.html" (so client-side routes get the page
// shell). Never throws: every request gets an answer, so no page load waits for ever.
OwnContentAnswer resolve_own_content(const AssetProvider& assets, std::string_view request_path);

}  // namespace weft
