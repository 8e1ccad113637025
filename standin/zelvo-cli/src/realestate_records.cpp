/*
 * Turns loosely typed request JSON into optional values and bound SQL values, and chooses the
 * full-text query for a search. The optional readers report a bad member as absent, while the
 * required ones throw a 400.
 */
#include "realestate_records.hpp"

#include "http_types.hpp"
#include "text_fold.hpp"

namespace zelvo::realestate {

std::optional<std::string> text_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A missing key, a null and a numeric string such as "12" all give nullopt.
std::optional<double> number_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

sql::Value text_value(const std::optional<std::string>& text) { return text ? sql::Value(*text) : sql::Value(); }
sql::Value number_value(const std::optional<double>& number) { return number ? sql::Value(*number) : sql::Value(); }

std::string required_text(const json& body, const char* key) {
  auto text = text_member(body, key);
  if (!text || text->empty()) throw bad_request(std::string("\"") + key + "\" must be a non-empty text.");
  return *text;
}

const json& tags_of(const json& body) {
  // Static because the function returns a reference; otherwise the result points into `body`,
  // which must outlive it.
  static const json empty = json::object();
  auto tags = body.find("tags");
  if (tags == body.end() || tags->is_null()) return empty;
  if (!tags->is_object()) throw bad_request("\"tags\" must be an object of tag values.");
  return *tags;
}

json counts(sql::Statement statement) {
  json out = json::object();
  while (statement.step()) out[statement.is_null(0) ? "none" : statement.text(0)] = statement.integer(1);
  return out;
}

std::optional<std::string> search_query(sql::Db& db, const char* probe_sql, const std::optional<std::string>& search) {
  if (!search) return std::nullopt;
  auto phrase = text::phrase_query(*search);
  if (phrase.empty()) return std::nullopt;
  auto all = text::all_words_query(*search);
  // A search whose two forms are equal needs no probe; otherwise one probe step decides between
  // them.
  if (phrase == all) return phrase;
  auto probe = db.prepare(probe_sql).bind(1, phrase);
  return probe.step() ? phrase : all;
}

}  // namespace zelvo::realestate
