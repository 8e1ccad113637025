#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Named members of a request's JSON body object. An absent or null member reads as the fallback; one
// of the wrong type is refused (400) with a sentence that names it, so the caller learns what to send.
namespace zelvo::body_field {

using json = nlohmann::json;

std::string text(const json& body, const char* name, std::string fallback = {});
bool flag(const json& body, const char* name, bool fallback = false);
std::int64_t whole(const json& body, const char* name, std::int64_t fallback = 0);
// An empty list when absent.
json list(const json& body, const char* name);

}  // namespace zelvo::body_field
