#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sqlite_db.hpp"

// What the listing and customer halves of the real-estate database share: reading the members of a
// request body, binding values that may be absent, and the search over a full-text index.
namespace zelvo::realestate {

using json = nlohmann::json;

std::optional<std::string> text_member(const json& object, const char* key);
std::optional<double> number_member(const json& object, const char* key);
sql::Value text_value(const std::optional<std::string>& text);
sql::Value number_value(const std::optional<double>& number);

// The member as a non-empty text; a 400 otherwise.
std::string required_text(const json& body, const char* key);
// The body's `tags` object, empty when absent or null; a 400 when it is something else.
const json& tags_of(const json& body);

// {value: count} of a two-column statement; a null value counts as "none".
json counts(sql::Statement statement);

// The words next to each other when some record has them so ("quan 7" is the district, not any
// record with "quận" and a "7" somewhere), else every word anywhere. `probe_sql` asks the index for
// one match of its one bound query.
std::optional<std::string> search_query(sql::Db& db, const char* probe_sql, const std::optional<std::string>& search);

}  // namespace zelvo::realestate
