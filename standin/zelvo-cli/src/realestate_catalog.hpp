#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The tag definitions a new working directory starts with, and what the update rule reads of them.
namespace zelvo::realestate {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Definitions in display order. Ordered, because the fields of an object tag's schema are shown in
// the order the server gives them.
ordered_json listing_tag_catalog();
ordered_json client_tag_catalog();

// A tag key an editor manages. With `fields`, only those members of the stored object are the
// editor's; the object's other members belong to someone else and are kept.
struct ManagedKey {
  std::string key;
  std::vector<std::string> fields;
};

// What the listing editor sends: every definition that is neither hidden nor marked not editable;
// an object tag with a schema owns only its schema's fields.
std::vector<ManagedKey> listing_editor_keys(const std::vector<json>& definitions);

// What the customer editor sends: a fixed set; of `budget`, `timeline` and `source` it edits only
// some members (the budget's notes, the timeline's deadline and the source's first message stay).
const std::vector<ManagedKey>& client_editor_keys();

}  // namespace zelvo::realestate
