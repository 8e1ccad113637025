#include "realestate_db.hpp"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "http_types.hpp"
#include "realestate_catalog.hpp"
#include "realestate_merge.hpp"
#include "realestate_seed.hpp"
#include "text_fold.hpp"
#include "workspace.hpp"

namespace zelvo::realestate {
namespace {

std::optional<std::string> text_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> number_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

sql::Value text_value(const std::optional<std::string>& text) { return text ? sql::Value(*text) : sql::Value(); }
sql::Value number_value(const std::optional<double>& number) { return number ? sql::Value(*number) : sql::Value(); }
sql::Value folded_value(const std::optional<std::string>& text) {
  if (!text || text->empty()) return sql::Value();
  return sql::Value(text::fold(*text));
}

// Whole VND: amounts that arrive with a fraction (a float product from a client) are rounded.
std::int64_t whole_vnd(const json& value, const char* what) {
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
      value.get<double>() > 1e15) {
    throw bad_request(std::string("\"") + what + "\" must be a number of VND, 0 or more.");
  }
  return value.is_number_integer() ? value.get<std::int64_t>()
                                   : static_cast<std::int64_t>(std::llround(value.get<double>()));
}

std::string required_text(const json& body, const char* key) {
  const auto& value = body[key];
  if (!value.is_string() || value.get<std::string>().empty())
    throw bad_request(std::string("\"") + key + "\" must be a non-empty text.");
  return value.get<std::string>();
}

const json& tags_of(const json& body) {
  static const json empty = json::object();
  if (!body.contains("tags") || body["tags"].is_null()) return empty;
  if (!body["tags"].is_object()) throw bad_request("\"tags\" must be an object of tag values.");
  return body["tags"];
}

std::string localized(const json& text) {
  if (text.is_string()) return text.get<std::string>();
  if (text.is_object()) {
    for (const char* lang : {"vi", "en"}) {
      if (text.contains(lang) && text[lang].is_string() && !text[lang].get<std::string>().empty())
        return text[lang].get<std::string>();
    }
  }
  return {};
}

std::string digits_of(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// LIKE's own wildcards in a bound value are matched literally (ESCAPE '\').
std::string like_contains(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// The words next to each other when some record has them so ("quan 7" is the district, not any
// record with "quận" and a "7" somewhere), else every word anywhere.
std::optional<std::string> search_query(sql::Db& db, const char* probe_sql, const std::optional<std::string>& search) {
  if (!search) return std::nullopt;
  auto phrase = text::phrase_query(*search);
  if (phrase.empty()) return std::nullopt;
  auto all = text::all_words_query(*search);
  if (phrase == all) return phrase;
  auto probe = db.prepare(probe_sql).bind(1, phrase);
  return probe.step() ? phrase : all;
}

constexpr const char* kListingColumns = "id, code, price, status, tags, created_ms, updated_ms";

json listing_row(sql::Statement& s) {
  return {{"id", s.integer(0)},
          {"code", s.text(1)},
          {"price", s.integer(2)},
          {"status", s.text(3)},
          {"tags", json::parse(s.text(4))},
          {"createdAt", iso_time(s.integer(5))},
          {"updatedAt", iso_time(s.integer(6))}};
}

json client_row(sql::Statement& s) {
  json out = {{"id", s.integer(0)},
              {"name", s.text(1)},
              {"status", s.text(3)},
              {"readiness", s.text(4)},
              {"tags", json::parse(s.text(5))},
              {"createdAt", iso_time(s.integer(6))},
              {"updatedAt", iso_time(s.integer(7))}};
  if (!s.is_null(2)) out["phone"] = s.text(2);
  return out;
}

json counts(sql::Statement statement) {
  json out = json::object();
  while (statement.step()) out[statement.is_null(0) ? "none" : statement.text(0)] = statement.integer(1);
  return out;
}

}  // namespace

std::string iso_time(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

RealEstateDb::RealEstateDb(const std::string& path, std::int64_t now_ms) : db_(path) {
  // WAL: every committed write survives the process being killed; a write cut off midway is rolled
  // back when the file is opened again.
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=NORMAL");
  db_.exec("PRAGMA cache_size=-32000");
  create_schema();
  bool seeded = false;
  {
    auto s = db_.prepare("SELECT value FROM meta WHERE key = 'seeded'");
    seeded = s.step();
  }
  if (!seeded) seed(now_ms);
  load_definitions();
}

void RealEstateDb::create_schema() {
  db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  // The filter columns repeat what the tags hold, kept in step on every write, so that filters use
  // plain columns; district and ward are kept folded so that "quan 7" filters "Quận 7".
  db_.exec(
      "CREATE TABLE IF NOT EXISTS listing (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, price INTEGER NOT NULL, "
      "status TEXT NOT NULL, tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, category "
      "TEXT, "
      "property_type TEXT, district_key TEXT, ward_key TEXT, location_type TEXT, legal_status TEXT, area REAL, "
      "bedrooms REAL)");
  // Every filter column in one index, so that counting the matches of a filter reads the index
  // instead of every record with its tags.
  db_.exec("DROP INDEX IF EXISTS listing_status_price");
  db_.exec("DROP INDEX IF EXISTS listing_district");
  db_.exec(
      "CREATE INDEX IF NOT EXISTS listing_filters ON listing(status, category, district_key, price, ward_key, "
      "property_type, "
      "location_type, legal_status, area, bedrooms)");
  db_.exec(
      "CREATE VIRTUAL TABLE IF NOT EXISTS listing_fts USING fts5(text, tokenize = 'unicode61 remove_diacritics 2')");
  db_.exec(
      "CREATE TABLE IF NOT EXISTS client (id INTEGER PRIMARY KEY, name TEXT NOT NULL, phone TEXT, status TEXT NOT "
      "NULL, "
      "readiness TEXT NOT NULL, tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, name_key "
      "TEXT, "
      "phone_digits TEXT, source_channel TEXT, budget_min INTEGER, budget_max INTEGER, category TEXT)");
  db_.exec(
      "CREATE VIRTUAL TABLE IF NOT EXISTS client_fts USING fts5(text, tokenize = 'unicode61 remove_diacritics 2')");
  db_.exec(
      "CREATE TABLE IF NOT EXISTS tag_def (kind TEXT NOT NULL, position INTEGER NOT NULL, def TEXT NOT NULL, PRIMARY "
      "KEY (kind, position))");
}

void RealEstateDb::seed(std::int64_t now_ms) {
  db_.transaction([&] {
    replace_catalog("listings", listing_tag_catalog());
    replace_catalog("clients", client_tag_catalog());
    load_definitions();
    auto listings = seed_listings(now_ms);
    for (const auto& l : listings) insert_listing(l.record, l.created_ms, l.updated_ms);
    for (const auto& c : seed_clients(now_ms, listings)) insert_client(c.record, c.created_ms, c.updated_ms);
    db_.prepare("INSERT INTO meta (key, value) VALUES ('seeded', ?)").bind(1, iso_time(now_ms)).step();
  });
}

void RealEstateDb::replace_catalog(const std::string& kind, const nlohmann::ordered_json& definitions) {
  db_.prepare("DELETE FROM tag_def WHERE kind = ?").bind(1, kind).step();
  std::int64_t position = 0;
  for (const auto& def : definitions) {
    db_.prepare("INSERT INTO tag_def (kind, position, def) VALUES (?, ?, ?)")
        .bind(1, kind)
        .bind(2, position++)
        .bind(3, def.dump())
        .step();
  }
}

void RealEstateDb::load_definitions() {
  listing_definitions_.clear();
  auto s = db_.prepare("SELECT def FROM tag_def WHERE kind = 'listings' ORDER BY position");
  while (s.step()) listing_definitions_.push_back(json::parse(s.text(0)));
}

std::string RealEstateDb::tag_catalog_body(const std::string& kind) {
  std::lock_guard lock(mutex_);
  std::string body = "{\"tags\":[";
  auto s = db_.prepare("SELECT def FROM tag_def WHERE kind = ? ORDER BY position").bind(1, kind);
  bool first = true;
  while (s.step()) {
    if (!first) body += ',';
    first = false;
    body += s.text(0);
  }
  return body + "]}";
}

// ---------------------------------------------------------------- listings

std::string RealEstateDb::listing_search_text(const json& record) {
  const auto& tags = record["tags"];
  std::string text = record.value("code", std::string());
  for (const char* key : {"address", "street", "ward", "district", "notes"}) {
    if (auto value = text_member(tags, key)) text += " " + *value;
  }
  // The labels of enum and list values, so that "mat tien" or "so hong" finds what the tags hold as keys.
  for (const auto& def : listing_definitions_) {
    auto key = def.value("key", std::string());
    if (key.empty() || !tags.contains(key) || !def.contains("values") || !def["values"].is_array()) continue;
    auto add = [&](const json& value) {
      if (!value.is_string()) return;
      for (const auto& v : def["values"]) {
        if (v.is_object() && v.value("key", json()) == value) text += " " + localized(v.value("label", json()));
      }
    };
    if (tags[key].is_array()) {
      for (const auto& item : tags[key]) add(item);
    } else {
      add(tags[key]);
    }
  }
  return text::fold(text);
}

void RealEstateDb::write_listing(std::int64_t id, const json& record, std::int64_t created_ms,
                                 std::int64_t updated_ms) {
  const auto& tags = record["tags"];
  db_.prepare(
         "INSERT INTO listing (id, code, price, status, tags, created_ms, updated_ms, category, property_type, "
         "district_key, "
         "ward_key, location_type, legal_status, area, bedrooms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
         "?12, ?13, ?14, ?15) "
         "ON CONFLICT(id) DO UPDATE SET code = ?2, price = ?3, status = ?4, tags = ?5, created_ms = ?6, updated_ms = "
         "?7, "
         "category = ?8, property_type = ?9, district_key = ?10, ward_key = ?11, location_type = ?12, legal_status = "
         "?13, "
         "area = ?14, bedrooms = ?15")
      .bind(1, id)
      .bind(2, record["code"].get<std::string>())
      .bind(3, record["price"].get<std::int64_t>())
      .bind(4, record["status"].get<std::string>())
      .bind(5, tags.dump())
      .bind(6, created_ms)
      .bind(7, updated_ms)
      .bind(8, text_value(text_member(tags, "category")))
      .bind(9, text_value(text_member(tags, "property_type")))
      .bind(10, folded_value(text_member(tags, "district")))
      .bind(11, folded_value(text_member(tags, "ward")))
      .bind(12, text_value(text_member(tags, "location_type")))
      .bind(13, text_value(text_member(tags, "legal_status")))
      .bind(14, number_value(number_member(tags, "area")))
      .bind(15, number_value(number_member(tags, "bedrooms")))
      .step();
  db_.prepare("DELETE FROM listing_fts WHERE rowid = ?").bind(1, id).step();
  db_.prepare("INSERT INTO listing_fts (rowid, text) VALUES (?, ?)")
      .bind(1, id)
      .bind(2, listing_search_text(record))
      .step();
}

std::int64_t RealEstateDb::insert_listing(const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  std::int64_t id = 1;
  {
    auto s = db_.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM listing");
    if (s.step()) id = s.integer(0);
  }
  json full = record;
  if (!full.contains("code")) {
    // A listing without a code gets one from its id; the rare clash with a code someone chose moves on.
    for (std::int64_t n = id;; ++n) {
      auto candidate = "BDS-" + std::to_string(n);
      auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ?").bind(1, candidate);
      if (!s.step()) {
        full["code"] = candidate;
        break;
      }
    }
  }
  if (!full.contains("price")) full["price"] = 0;
  full["price"] = whole_vnd(full["price"], "price");
  if (!full.contains("status")) full["status"] = "active";
  if (!full.contains("tags")) full["tags"] = json::object();
  write_listing(id, full, created_ms, updated_ms);
  return id;
}

std::optional<json> RealEstateDb::read_listing(std::int64_t id) {
  auto s =
      db_.prepare("SELECT id, code, price, status, tags, created_ms, updated_ms FROM listing WHERE id = ?").bind(1, id);
  if (!s.step()) return std::nullopt;
  return listing_row(s);
}

std::optional<json> RealEstateDb::listing(std::int64_t id) {
  std::lock_guard lock(mutex_);
  return read_listing(id);
}

json RealEstateDb::listings(const ListingFilter& f) {
  std::lock_guard lock(mutex_);
  static const char* kWhere =
      " WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR price >= ?2) AND (?3 IS NULL OR price <= ?3)"
      " AND (?4 IS NULL OR ward_key = ?4) AND (?5 IS NULL OR category = ?5) AND (?6 IS NULL OR property_type = ?6)"
      " AND (?7 IS NULL OR location_type = ?7) AND (?8 IS NULL OR legal_status = ?8) AND (?9 IS NULL OR district_key = "
      "?9)"
      " AND (?10 IS NULL OR area >= ?10) AND (?11 IS NULL OR area <= ?11) AND (?12 IS NULL OR bedrooms >= ?12)"
      " AND (?13 IS NULL OR id IN (SELECT rowid FROM listing_fts WHERE listing_fts MATCH ?13))";
  static const std::string page_sql =
      std::string("SELECT ") + kListingColumns + " FROM listing" + kWhere + " ORDER BY id DESC LIMIT ?14 OFFSET ?15";
  static const std::string count_sql = std::string("SELECT COUNT(*) FROM listing") + kWhere;
  auto search = search_query(db_, "SELECT 1 FROM listing_fts WHERE listing_fts MATCH ? LIMIT 1", f.search);
  auto bind = [&](sql::Statement s) {
    s.bind(1, f.status)
        .bind(2, f.min_price)
        .bind(3, f.max_price)
        .bind(4, folded_value(f.ward))
        .bind(5, f.category)
        .bind(6, f.property_type)
        .bind(7, f.location_type)
        .bind(8, f.legal_status)
        .bind(9, folded_value(f.district))
        .bind(10, number_value(f.min_area))
        .bind(11, number_value(f.max_area))
        .bind(12, f.bedrooms)
        .bind(13, text_value(search));
    return s;
  };
  json data = json::array();
  auto page = bind(db_.prepare(page_sql.c_str()));
  page.bind(14, f.limit).bind(15, f.offset);
  while (page.step()) data.push_back(listing_row(page));
  auto count = bind(db_.prepare(count_sql.c_str()));
  std::int64_t total = count.step() ? count.integer(0) : 0;
  return {{"data", data}, {"total", total}};
}

json RealEstateDb::create_listing(const json& body, std::int64_t now_ms) {
  json record = {{"tags", tags_of(body)}};
  if (body.contains("code")) record["code"] = required_text(body, "code");
  record["price"] = body.contains("price") ? whole_vnd(body["price"], "price") : 0;
  record["status"] = body.contains("status") ? required_text(body, "status") : "active";
  if (body.contains("ward")) {
    if (!body["ward"].is_string()) throw bad_request("\"ward\" must be a text.");
    record["tags"]["ward"] = body["ward"];
  }
  std::lock_guard lock(mutex_);
  if (record.contains("code")) {
    auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ?").bind(1, record["code"].get<std::string>());
    if (s.step())
      throw ApiError(409, "UnknownError",
                     "A listing with the code " + record["code"].get<std::string>() + " exists already.");
  }
  std::int64_t id = 0;
  db_.transaction([&] { id = insert_listing(record, now_ms, now_ms); });
  return *read_listing(id);
}

std::optional<json> RealEstateDb::update_listing(std::int64_t id, const json& body, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto stored = read_listing(id);
  if (!stored) return std::nullopt;
  json record = {{"code", (*stored)["code"]},
                 {"price", (*stored)["price"]},
                 {"status", (*stored)["status"]},
                 {"tags", (*stored)["tags"]}};
  if (body.contains("code")) record["code"] = required_text(body, "code");
  if (body.contains("price")) record["price"] = whole_vnd(body["price"], "price");
  if (body.contains("status")) record["status"] = required_text(body, "status");
  if (body.contains("tags") && !body["tags"].is_null()) {
    record["tags"] = merge_tags(record["tags"], tags_of(body), listing_editor_keys(listing_definitions_));
  }
  if (body.contains("ward")) {
    if (!body["ward"].is_string()) throw bad_request("\"ward\" must be a text.");
    record["tags"]["ward"] = body["ward"];
  }
  if (record["code"] != (*stored)["code"]) {
    auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ? AND id != ?")
                 .bind(1, record["code"].get<std::string>())
                 .bind(2, id);
    if (s.step())
      throw ApiError(409, "UnknownError",
                     "A listing with the code " + record["code"].get<std::string>() + " exists already.");
  }
  std::int64_t created = 0;
  {
    auto s = db_.prepare("SELECT created_ms FROM listing WHERE id = ?").bind(1, id);
    if (s.step()) created = s.integer(0);
  }
  db_.transaction([&] { write_listing(id, record, created, now_ms); });
  return read_listing(id);
}

bool RealEstateDb::delete_listing(std::int64_t id) {
  std::lock_guard lock(mutex_);
  bool removed = false;
  db_.transaction([&] {
    db_.prepare("DELETE FROM listing WHERE id = ?").bind(1, id).step();
    removed = db_.changes() > 0;
    db_.prepare("DELETE FROM listing_fts WHERE rowid = ?").bind(1, id).step();
  });
  return removed;
}

json RealEstateDb::listing_stats() {
  std::lock_guard lock(mutex_);
  json out;
  {
    auto s = db_.prepare("SELECT COUNT(*) FROM listing");
    out["total"] = s.step() ? s.integer(0) : 0;
  }
  out["byStatus"] = counts(db_.prepare("SELECT status, COUNT(*) FROM listing GROUP BY status"));
  out["byCategory"] = counts(db_.prepare("SELECT category, COUNT(*) FROM listing GROUP BY category"));
  out["byPropertyType"] = counts(db_.prepare("SELECT property_type, COUNT(*) FROM listing GROUP BY property_type"));
  out["byDistrict"] = counts(db_.prepare("SELECT json_extract(tags, '$.district'), COUNT(*) FROM listing GROUP BY 1"));
  json prices = json::object();
  for (const char* category : {"sale", "rent"}) {
    auto s = db_.prepare(
                    "SELECT COUNT(*), MIN(price), MAX(price), AVG(price) FROM listing WHERE status = 'active' AND "
                    "category = ?")
                 .bind(1, category);
    if (s.step() && s.integer(0) > 0) {
      prices[category] = {
          {"count", s.integer(0)}, {"min", s.integer(1)}, {"max", s.integer(2)}, {"average", std::llround(s.real(3))}};
    }
  }
  out["activePrices"] = prices;
  {
    auto s = db_.prepare(
        "SELECT COUNT(*) FROM listing WHERE json_type(tags, '$.lat') IN ('integer', 'real') AND json_type(tags, "
        "'$.lon') IN "
        "('integer', 'real') AND json_extract(tags, '$.lat') BETWEEN -90 AND 90 AND json_extract(tags, '$.lon') "
        "BETWEEN -180 AND 180 "
        "AND NOT (json_extract(tags, '$.lat') = 0 AND json_extract(tags, '$.lon') = 0)");
    out["withCoordinates"] = s.step() ? s.integer(0) : 0;
  }
  return out;
}

ImportResult RealEstateDb::import_listings(const ImportDocument& document, bool replace, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  ImportResult result;
  std::int64_t created = 0, updated = 0;
  db_.transaction([&] {
    if (document.catalog) {
      replace_catalog("listings", *document.catalog);
      load_definitions();
      result.catalog_changed = true;
    }
    if (replace) {
      db_.exec("DELETE FROM listing");
      db_.exec("DELETE FROM listing_fts");
    }
    for (const auto& record : document.listings) {
      if (record.contains("code")) {
        auto s =
            db_.prepare("SELECT id, created_ms FROM listing WHERE code = ?").bind(1, record["code"].get<std::string>());
        if (s.step()) {
          auto id = s.integer(0);
          auto since = s.integer(1);
          json full = record;
          full["price"] = whole_vnd(full.value("price", json(0)), "price");
          if (!full.contains("status")) full["status"] = "active";
          write_listing(id, full, since, now_ms);
          ++updated;
          continue;
        }
      }
      insert_listing(record, now_ms, now_ms);
      ++created;
    }
  });
  if (result.catalog_changed) load_definitions();
  result.summary = {{"imported", created + updated}, {"created", created}, {"updated", updated}, {"replaced", replace}};
  return result;
}

std::vector<json> RealEstateDb::listing_candidates(const std::string& category, std::optional<std::int64_t> max_price) {
  std::lock_guard lock(mutex_);
  std::vector<json> out;
  auto s = db_.prepare(
                  "SELECT id, code, price, status, tags, created_ms, updated_ms FROM listing WHERE status = 'active' "
                  "AND category = ?1 "
                  "AND (?2 IS NULL OR price <= ?2) ORDER BY id DESC")
               .bind(1, category)
               .bind(2, max_price);
  while (s.step()) out.push_back(listing_row(s));
  return out;
}

// ---------------------------------------------------------------- customers

void RealEstateDb::write_client(std::int64_t id, const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  const auto& tags = record["tags"];
  const json budget = tags.contains("budget") && tags["budget"].is_object() ? tags["budget"] : json::object();
  const json source = tags.contains("source") && tags["source"].is_object() ? tags["source"] : json::object();
  auto budget_bound = [&](const char* key) -> sql::Value {
    auto n = number_member(budget, key);
    return n ? sql::Value(static_cast<std::int64_t>(std::llround(*n))) : sql::Value();
  };
  auto phone = text_member(record, "phone");
  db_.prepare(
         "INSERT INTO client (id, name, phone, status, readiness, tags, created_ms, updated_ms, name_key, "
         "phone_digits, "
         "source_channel, budget_min, budget_max, category) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
         "?13, ?14) "
         "ON CONFLICT(id) DO UPDATE SET name = ?2, phone = ?3, status = ?4, readiness = ?5, tags = ?6, created_ms = "
         "?7, "
         "updated_ms = ?8, name_key = ?9, phone_digits = ?10, source_channel = ?11, budget_min = ?12, budget_max = "
         "?13, category = ?14")
      .bind(1, id)
      .bind(2, record["name"].get<std::string>())
      .bind(3, text_value(phone))
      .bind(4, record["status"].get<std::string>())
      .bind(5, record["readiness"].get<std::string>())
      .bind(6, tags.dump())
      .bind(7, created_ms)
      .bind(8, updated_ms)
      .bind(9, text::fold(record["name"].get<std::string>()))
      .bind(10, phone ? sql::Value(digits_of(*phone)) : sql::Value())
      .bind(11, text_value(text_member(source, "channel")))
      .bind(12, budget_bound("min"))
      .bind(13, budget_bound("max"))
      .bind(14, text_value(text_member(tags, "category")))
      .step();
  std::string text = record["name"].get<std::string>() + " " + phone.value_or("");
  for (const char* key : {"email", "occupation", "notes"}) {
    if (auto value = text_member(tags, key)) text += " " + *value;
  }
  if (tags.contains("districts")) {
    const auto& d = tags["districts"];
    if (d.is_string()) text += " " + d.get<std::string>();
    if (d.is_array()) {
      for (const auto& item : d) {
        if (item.is_string()) text += " " + item.get<std::string>();
      }
    }
  }
  db_.prepare("DELETE FROM client_fts WHERE rowid = ?").bind(1, id).step();
  db_.prepare("INSERT INTO client_fts (rowid, text) VALUES (?, ?)").bind(1, id).bind(2, text::fold(text)).step();
}

std::int64_t RealEstateDb::insert_client(const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  std::int64_t id = 1;
  {
    auto s = db_.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM client");
    if (s.step()) id = s.integer(0);
  }
  write_client(id, record, created_ms, updated_ms);
  return id;
}

std::optional<json> RealEstateDb::read_client(std::int64_t id) {
  auto s =
      db_.prepare("SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client WHERE id = ?")
          .bind(1, id);
  if (!s.step()) return std::nullopt;
  return client_row(s);
}

std::optional<json> RealEstateDb::client(std::int64_t id) {
  std::lock_guard lock(mutex_);
  return read_client(id);
}

json RealEstateDb::clients(const ClientFilter& f) {
  std::lock_guard lock(mutex_);
  static const char* kWhere =
      " WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR readiness = ?2)"
      " AND (?3 IS NULL OR name_key LIKE ?3 ESCAPE '\\') AND (?4 IS NULL OR phone_digits LIKE ?4 ESCAPE '\\')"
      " AND (?5 IS NULL OR source_channel = ?5)"
      " AND (?6 IS NULL OR budget_max IS NULL OR budget_max >= ?6) AND (?7 IS NULL OR budget_min IS NULL OR budget_min "
      "<= ?7)"
      " AND (?8 IS NULL OR id IN (SELECT rowid FROM client_fts WHERE client_fts MATCH ?8))";
  static const std::string page_sql =
      std::string("SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client") + kWhere +
      " ORDER BY id DESC LIMIT ?9 OFFSET ?10";
  static const std::string count_sql = std::string("SELECT COUNT(*) FROM client") + kWhere;
  auto phone_digits = f.phone ? std::optional<std::string>(digits_of(*f.phone)) : std::nullopt;
  auto search = search_query(db_, "SELECT 1 FROM client_fts WHERE client_fts MATCH ? LIMIT 1", f.search);
  auto bind = [&](sql::Statement s) {
    s.bind(1, f.status)
        .bind(2, f.readiness)
        .bind(3, f.name && !f.name->empty() ? sql::Value(like_contains(text::fold(*f.name))) : sql::Value())
        .bind(4, phone_digits && !phone_digits->empty() ? sql::Value(like_contains(*phone_digits)) : sql::Value())
        .bind(5, f.source_channel)
        .bind(6, f.min_budget)
        .bind(7, f.max_budget)
        .bind(8, text_value(search));
    return s;
  };
  json data = json::array();
  auto page = bind(db_.prepare(page_sql.c_str()));
  page.bind(9, f.limit).bind(10, f.offset);
  while (page.step()) data.push_back(client_row(page));
  auto count = bind(db_.prepare(count_sql.c_str()));
  return {{"data", data}, {"total", count.step() ? count.integer(0) : 0}};
}

namespace {

void apply_client_fields(json& record, const json& body) {
  if (body.contains("name")) {
    if (!body["name"].is_string()) throw bad_request("\"name\" must be a text.");
    record["name"] = body["name"];
  }
  for (const char* key : {"status", "readiness"}) {
    if (body.contains(key)) record[key] = required_text(body, key);
  }
  if (body.contains("phone") && !body["phone"].is_null()) {
    if (!body["phone"].is_string()) throw bad_request("\"phone\" must be a text.");
    record["phone"] = body["phone"];
  }
}

}  // namespace

json RealEstateDb::create_client(const json& body, std::int64_t now_ms) {
  json record = {
      {"name", required_text(body, "name")}, {"status", "new"}, {"readiness", "cold"}, {"tags", tags_of(body)}};
  apply_client_fields(record, body);
  std::lock_guard lock(mutex_);
  std::int64_t id = 0;
  db_.transaction([&] { id = insert_client(record, now_ms, now_ms); });
  return *read_client(id);
}

std::optional<json> RealEstateDb::update_client(std::int64_t id, const json& body, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto stored = read_client(id);
  if (!stored) return std::nullopt;
  json record = *stored;
  bool editor_save = body.contains("tags") && !body["tags"].is_null();
  // The customer editor leaves the phone out when the user emptied it; a save that carries the
  // tags is such a whole save, so a missing phone is a removed one.
  if (editor_save && !body.contains("phone")) record.erase("phone");
  apply_client_fields(record, body);
  if (editor_save) record["tags"] = merge_tags(record["tags"], tags_of(body), client_editor_keys());
  std::int64_t created = 0;
  {
    auto s = db_.prepare("SELECT created_ms FROM client WHERE id = ?").bind(1, id);
    if (s.step()) created = s.integer(0);
  }
  db_.transaction([&] { write_client(id, record, created, now_ms); });
  return read_client(id);
}

bool RealEstateDb::delete_client(std::int64_t id) {
  std::lock_guard lock(mutex_);
  bool removed = false;
  db_.transaction([&] {
    db_.prepare("DELETE FROM client WHERE id = ?").bind(1, id).step();
    removed = db_.changes() > 0;
    db_.prepare("DELETE FROM client_fts WHERE rowid = ?").bind(1, id).step();
  });
  return removed;
}

std::optional<json> RealEstateDb::add_interaction(std::int64_t id, const json& body, std::int64_t now_ms) {
  json entry = json::object();
  for (const char* key : {"type", "summary", "notes"}) {
    if (body.contains(key) && !body[key].is_null()) {
      if (!body[key].is_string()) throw bad_request(std::string("\"") + key + "\" must be a text.");
      entry[key] = body[key];
    }
  }
  if (!entry.contains("type"))
    throw bad_request("\"type\" must name the kind of contact: call, meeting, message, email or viewing.");
  if (body.contains("date") && !body["date"].is_null()) {
    if (!body["date"].is_string() && !body["date"].is_number())
      throw bad_request("\"date\" must be an ISO 8601 text or milliseconds.");
    entry["date"] = body["date"];
  } else {
    entry["date"] = iso_time(now_ms);
  }
  if (body.contains("listing_codes") && !body["listing_codes"].is_null()) {
    const auto& codes = body["listing_codes"];
    if (!codes.is_array() || std::any_of(codes.begin(), codes.end(), [](const json& c) { return !c.is_string(); })) {
      throw bad_request("\"listing_codes\" must be a list of listing codes.");
    }
    entry["listing_codes"] = codes;
  }
  if (body.contains("insights") && !body["insights"].is_null()) {
    if (!body["insights"].is_object())
      throw bad_request("\"insights\" must be an object with \"signals\" and \"objections\".");
    entry["insights"] = body["insights"];
  }
  std::lock_guard lock(mutex_);
  auto stored = read_client(id);
  if (!stored) return std::nullopt;
  json record = *stored;
  auto& tags = record["tags"];
  if (!tags.contains("interactions") || !tags["interactions"].is_array()) tags["interactions"] = json::array();
  tags["interactions"].push_back(entry);
  std::int64_t created = 0;
  {
    auto s = db_.prepare("SELECT created_ms FROM client WHERE id = ?").bind(1, id);
    if (s.step()) created = s.integer(0);
  }
  db_.transaction([&] { write_client(id, record, created, now_ms); });
  return read_client(id);
}

json RealEstateDb::client_stats() {
  std::lock_guard lock(mutex_);
  json out;
  {
    auto s = db_.prepare("SELECT COUNT(*) FROM client");
    out["total"] = s.step() ? s.integer(0) : 0;
  }
  out["byStatus"] = counts(db_.prepare("SELECT status, COUNT(*) FROM client GROUP BY status"));
  out["byReadiness"] = counts(db_.prepare("SELECT readiness, COUNT(*) FROM client GROUP BY readiness"));
  out["bySource"] = counts(db_.prepare("SELECT source_channel, COUNT(*) FROM client GROUP BY source_channel"));
  out["byCategory"] = counts(db_.prepare("SELECT category, COUNT(*) FROM client GROUP BY category"));
  return out;
}

json RealEstateDb::hot_clients() {
  std::lock_guard lock(mutex_);
  json data = json::array();
  auto s = db_.prepare(
      "SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client WHERE readiness = 'hot' "
      "AND status NOT IN ('closed_won', 'closed_lost', 'inactive') ORDER BY updated_ms DESC, id DESC LIMIT 20");
  while (s.step()) data.push_back(client_row(s));
  return {{"data", data}};
}

std::vector<json> RealEstateDb::all_clients() {
  std::lock_guard lock(mutex_);
  std::vector<json> out;
  auto s = db_.prepare(
      "SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client ORDER BY id DESC");
  while (s.step()) out.push_back(client_row(s));
  return out;
}

// ---------------------------------------------------------------- folders

RealEstateDb& RealEstateFolders::at(const std::string& directory) {
  std::lock_guard lock(mutex_);
  auto it = open_.find(directory);
  if (it != open_.end()) return *it->second;
  auto path = state_dir_ + "/realestate/" + workspace::project_id(directory) + ".db";
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
  auto db = std::make_unique<RealEstateDb>(path, now);
  return *open_.emplace(directory, std::move(db)).first->second;
}

}  // namespace zelvo::realestate
