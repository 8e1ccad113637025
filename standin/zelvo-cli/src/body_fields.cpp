/*
 * Reads single members of a JSON body with a type check. Every reader goes through member(), which
 * turns a missing key, a null and a body that is no object into the same null pointer.
 */
#include "body_fields.hpp"

#include <cmath>

#include "http_types.hpp"

namespace zelvo::body_field {
namespace {

// The pointer refers into the body and is valid only while that lives unchanged.
const json* member(const json& body, const char* name) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(name);
  return it == body.end() || it->is_null() ? nullptr : &*it;
}

ApiError wrong(const char* name, const char* what) {
  return bad_request(std::string("\"") + name + "\" must be " + what + ".");
}

}  // namespace

std::string text(const json& body, const char* name, std::string fallback) {
  const auto* value = member(body, name);
  if (!value) return fallback;
  if (!value->is_string()) throw wrong(name, "a text");
  return value->get<std::string>();
}

bool flag(const json& body, const char* name, bool fallback) {
  const auto* value = member(body, name);
  if (!value) return fallback;
  if (!value->is_boolean()) throw wrong(name, "true or false");
  return value->get<bool>();
}

std::int64_t whole(const json& body, const char* name, std::int64_t fallback) {
  const auto* value = member(body, name);
  if (!value) return fallback;
  // Tested first because unsigned values also count as integers, and 9223372036854775808 would
  // turn negative.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) throw wrong(name, "a whole number");
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    auto number = value->get<double>();
    // 3.0 reads as 3, while 3.5 is refused. Below 9e15 a double holds whole numbers exactly, and
    // the cast cannot overflow.
    if (std::trunc(number) == number && std::fabs(number) < 9e15) return static_cast<std::int64_t>(number);
  }
  throw wrong(name, "a whole number");
}

json list(const json& body, const char* name) {
  const auto* value = member(body, name);
  if (!value) return json::array();
  if (!value->is_array()) throw wrong(name, "a list");
  return *value;
}

}  // namespace zelvo::body_field
