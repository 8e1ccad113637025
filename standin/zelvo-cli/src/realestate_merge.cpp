/*
 * Works on a copy of the stored tags in two passes: the first settles the managed keys, the second
 * applies the sent keys that no managed name covers, so neither argument is changed.
 */
#include "realestate_merge.hpp"

#include <set>

namespace zelvo::realestate {

json merge_tags(const json& stored, const json& sent, const std::vector<ManagedKey>& managed) {
  json out = stored.is_object() ? stored : json::object();
  std::set<std::string> managed_names;
  for (const auto& m : managed) {
    managed_names.insert(m.key);
    auto given = sent.find(m.key);
    bool has = given != sent.end() && !given->is_null();
    if (m.fields.empty() || (has && !given->is_object())) {
      if (has) {
        out[m.key] = *given;
      } else {
        out.erase(m.key);
      }
      continue;
    }
    json object = out.contains(m.key) && out[m.key].is_object() ? out[m.key] : json::object();
    for (const auto& field : m.fields) {
      if (has && given->contains(field) && !(*given)[field].is_null()) {
        object[field] = (*given)[field];
      } else {
        object.erase(field);
      }
    }
    // Sent members outside the listed fields count too: with fields {a}, stored {a:1, x:2} and
    // sent {b:3} become {x:2, b:3}.
    if (has) {
      for (const auto& [field, value] : given->items()) {
        if (value.is_null()) {
          object.erase(field);
        } else {
          object[field] = value;
        }
      }
    }
    // An object left without members is removed along with its key, not stored as {}.
    if (object.empty()) {
      out.erase(m.key);
    } else {
      out[m.key] = std::move(object);
    }
  }
  for (const auto& [key, value] : sent.items()) {
    if (managed_names.count(key)) continue;
    if (value.is_null()) {
      out.erase(key);
    } else {
      out[key] = value;
    }
  }
  return out;
}

}  // namespace zelvo::realestate
