#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "realestate_catalog.hpp"

// How an update's `tags` meet the stored ones. An editor sends every key it manages that holds a
// value and leaves out the ones the user emptied, and it never sends what it does not show. So:
// - a managed key takes the sent value, or is removed when it was not sent;
// - of an object whose fields are listed, only those fields are replaced or removed, and the
//   object's other members stay;
// - a key nobody manages is kept unless the update sends it (then it takes the sent value; a sent
//   null removes it).
namespace zelvo::realestate {

json merge_tags(const json& stored, const json& sent, const std::vector<ManagedKey>& managed);

}  // namespace zelvo::realestate
