#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Listings brought in from a file: JSON (a list of listings, or {"listings": [...], "tags": [...]}
// where `tags` replaces the listing tag catalogue) or CSV with a header row. Every failure is an
// ApiError (400) that names the line or record at fault; nothing here touches the store.
namespace zelvo::realestate {

using json = nlohmann::json;

struct ImportDocument {
  std::vector<json> listings;                     // each {code?, price, status?, tags}
  std::optional<nlohmann::ordered_json> catalog;  // tag definitions, in display order
};

// `filename` chooses the format by its extension (.json or .csv); without one, content starting
// with "[" or "{" is read as JSON and anything else as CSV.
ImportDocument parse_import(std::string_view content, std::string_view filename);

// One record as the API takes it: `code`, `price`, `status` and `ward` at the top, every other
// member (and the members of `tags`) among the tags; `ward` is kept in the tags.
json normalise_listing(const json& in, const std::string& where);

// The content of the file an import may read: `requested` (relative to the import folder, or absolute)
// is opened beneath `import_dir`, never through a link that leaves it, and must be a regular file
// with no other name (a hard link can bring in any file of the same disk).
// Throws 403/404/400.
std::string read_import_file(const std::string& import_dir, const std::string& requested);

inline constexpr std::size_t kImportFileLimit = 256u << 20;

}  // namespace zelvo::realestate
