/*
 * Stores listings as a row in `listing` plus a row of search text in `listing_fts`, both under the
 * same id. The public methods take mutex_ and then call read_listing, insert_listing or
 * write_listing, which take no lock and rely on the caller for it. Writes go through write_listing
 * inside a transaction, so the two tables change together. The tags are kept whole as JSON, and
 * some of them are copied into columns that the filters compare; listing_row rebuilds the API form
 * from the JSON.
 */
#include <cmath>

#include "http_types.hpp"
#include "realestate_catalog.hpp"
#include "realestate_db.hpp"
#include "realestate_merge.hpp"
#include "realestate_records.hpp"
#include "text_fold.hpp"

// The listing half of the real-estate database: records, filters, search, statistics and imports.
namespace zelvo::realestate {
namespace {

// Used both for the stored district and ward keys and for the filters on them, so the two sides
// are folded alike. An absent or empty text gives the default Value, which leaves a filter
// switched off.
sql::Value folded_value(const std::optional<std::string>& text) {
  if (!text || text->empty()) return sql::Value();
  return sql::Value(text::fold(*text));
}

// Whole VND: amounts that arrive with a fraction (a float product from a client) are rounded.
std::int64_t whole_vnd(const json& value, const char* what) {
  // The upper bound also keeps llround within 64 bits. Halves round away from zero: 1250000.5
  // becomes 1250001.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
      value.get<double>() > 1e15) {
    throw bad_request(std::string("\"") + what + "\" must be a number of VND, 0 or more.");
  }
  // An integer is taken directly, without a detour through double.
  return value.is_number_integer() ? value.get<std::int64_t>()
                                   : static_cast<std::int64_t>(std::llround(value.get<double>()));
}

// A label is either plain text or an object by language. Vietnamese comes first and English stands
// in when it is missing or empty: {"vi": "", "en": "House"} gives "House". Other shapes give an
// empty text.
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

// listing_row reads by position, so this order must match its indexes. read_listing and
// listing_candidates spell out the same list and have to change with it.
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

}  // namespace

// Collects what a search can find: the code, five text tags and the labels of coded values. The
// record must have `tags`, because operator[] on a const json may not be used for a missing
// member.
std::string RealEstateDb::listing_search_text(const json& record) {
  const auto& tags = record["tags"];
  std::string text = record.value("code", std::string());
  for (const char* key : {"address", "street", "ward", "district", "notes"}) {
    if (auto value = text_member(tags, key)) text += " " + *value;
  }
  // The labels of enum and list values, so that "mat tien" or "so hong" finds what the tags hold as keys.
  for (const auto& def : listing_definitions_) {
    auto key = def.value("key", std::string());
    // A definition matters only if the listing has that tag and the definition lists its possible
    // values.
    if (key.empty() || !tags.contains(key) || !def.contains("values") || !def["values"].is_array()) continue;
    auto add = [&](const json& value) {
      if (!value.is_string()) return;
      for (const auto& v : def["values"]) {
        // Appends the label whose key equals the tag value: for "house" and {"key": "house",
        // "label": {"vi": "Nhà"}} the text gains "Nhà". A value without a key yields null, which
        // equals no string.
        if (v.is_object() && v.value("key", json()) == value) text += " " + localized(v.value("label", json()));
      }
    };
    if (tags[key].is_array()) {
      for (const auto& item : tags[key]) add(item);
    } else {
      add(tags[key]);
    }
  }
  // Folded once at the end, so code, tags and labels all get the same treatment.
  return text::fold(text);
}

// Inserts the listing, or overwrites all its columns if the id exists. The record must be
// complete, with `price` already an integer; callers fill in defaults and look up the code first,
// as only a clash of ids is handled here. Call it inside a transaction, because it runs three
// statements that belong together.
void RealEstateDb::write_listing(std::int64_t id, const json& record, std::int64_t created_ms,
                                 std::int64_t updated_ms) {
  const auto& tags = record["tags"];
  // The columns from `category` on repeat members of `tags` for filtering. A new one has to be
  // added to the column list, the placeholders, the update part and the binds, and existing rows
  // get it only when they are written again.
  db_.prepare(R"sql(
        INSERT INTO listing (id, code, price, status, tags, created_ms, updated_ms, category, property_type,
                             district_key, ward_key, location_type, legal_status, area, bedrooms)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)
        ON CONFLICT(id) DO UPDATE SET
          code = ?2, price = ?3, status = ?4, tags = ?5, created_ms = ?6, updated_ms = ?7, category = ?8,
          property_type = ?9, district_key = ?10, ward_key = ?11, location_type = ?12, legal_status = ?13,
          area = ?14, bedrooms = ?15
      )sql")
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
  // Removing the old entry first keeps one search row per listing; for a new listing this deletes
  // nothing. The rowid must equal the listing id, since the search filter in listings() compares
  // the two.
  db_.prepare("DELETE FROM listing_fts WHERE rowid = ?").bind(1, id).step();
  db_.prepare("INSERT INTO listing_fts (rowid, text) VALUES (?, ?)")
      .bind(1, id)
      .bind(2, listing_search_text(record))
      .step();
}

// Completes a record and stores it under a new id. A code that is given must be free already:
// create_listing and import_listings both look it up before calling.
std::int64_t RealEstateDb::insert_listing(const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  std::int64_t id = next_id("listing");
  json full = record;
  if (!full.contains("code")) {
    // A listing without a code gets one from its id; the rare clash with a code someone chose moves on.
    for (std::int64_t n = id;; ++n) {
      // With id 12 the first try is BDS-12; if that is taken, BDS-13 follows. The id itself stays
      // 12, so number and id can differ.
      auto candidate = "BDS-" + std::to_string(n);
      auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ?").bind(1, candidate);
      if (!s.step()) {
        full["code"] = candidate;
        break;
      }
    }
  }
  if (!full.contains("price")) full["price"] = 0;
  // Imported records reach this point with the price as it was sent, possibly with a fraction. A
  // price that create_listing has already rounded is left unchanged.
  full["price"] = whole_vnd(full["price"], "price");
  if (!full.contains("status")) full["status"] = "active";
  if (!full.contains("tags")) full["tags"] = json::object();
  write_listing(id, full, created_ms, updated_ms);
  return id;
}

// Takes no lock, so methods that hold mutex_ can use it; listing() is the locking form. Gives
// nullopt for an unknown id.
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
  // Each condition is switched off by a null parameter. Once a filter is on, rows with no value in
  // that column drop out, because comparing with NULL is not true: a listing without an area never
  // matches a minimum area.
  static const char* kWhere = R"sql(
    WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR price >= ?2) AND (?3 IS NULL OR price <= ?3)
      AND (?4 IS NULL OR ward_key = ?4) AND (?5 IS NULL OR category = ?5) AND (?6 IS NULL OR property_type = ?6)
      AND (?7 IS NULL OR location_type = ?7) AND (?8 IS NULL OR legal_status = ?8)
      AND (?9 IS NULL OR district_key = ?9)
      AND (?10 IS NULL OR area >= ?10) AND (?11 IS NULL OR area <= ?11) AND (?12 IS NULL OR bedrooms >= ?12)
      AND (?13 IS NULL OR id IN (SELECT rowid FROM listing_fts WHERE listing_fts MATCH ?13))
  )sql";
  // Page and count share the same conditions, so `total` covers all matches and not just the page:
  // with limit 20, offset 40 and 95 matches, rows 41 to 60 come back with a total of 95. Ordering
  // by id keeps pages from overlapping while the data stays the same.
  static const std::string page_sql =
      std::string("SELECT ") + kListingColumns + " FROM listing" + kWhere + " ORDER BY id DESC LIMIT ?14 OFFSET ?15";
  static const std::string count_sql = std::string("SELECT COUNT(*) FROM listing") + kWhere;
  auto search = search_query(db_, "SELECT 1 FROM listing_fts WHERE listing_fts MATCH ? LIMIT 1", f.search);
  // Binds the 13 parameters that both queries have. The limit and offset, 14 and 15, exist only in
  // the page query and are bound after it.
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
  // Comes after tags_of, so a ward given at the top replaces one among the tags.
  if (body.contains("ward")) {
    if (!body["ward"].is_string()) throw bad_request("\"ward\" must be a text.");
    record["tags"]["ward"] = body["ward"];
  }
  std::lock_guard lock(mutex_);
  // The lookup and the insert happen under one lock, so no other call on this object can take the
  // code in between.
  if (record.contains("code")) {
    auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ?").bind(1, record["code"].get<std::string>());
    if (s.step())
      throw ApiError(409, "UnknownError",
                     "A listing with the code " + record["code"].get<std::string>() + " exists already.");
  }
  std::int64_t id = 0;
  db_.transaction([&] { id = insert_listing(record, now_ms, now_ms); });
  // Reads the row back so that the answer carries the generated code and the times. The row was
  // just inserted under the same lock, which is why the optional is dereferenced directly.
  return *read_listing(id);
}

std::optional<json> RealEstateDb::update_listing(std::int64_t id, const json& body, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto stored = read_listing(id);
  if (!stored) return std::nullopt;
  // Starts from the stored values, and members missing from the body keep them. The row is then
  // written whole.
  json record = {{"code", (*stored)["code"]},
                 {"price", (*stored)["price"]},
                 {"status", (*stored)["status"]},
                 {"tags", (*stored)["tags"]}};
  if (body.contains("code")) record["code"] = required_text(body, "code");
  if (body.contains("price")) record["price"] = whole_vnd(body["price"], "price");
  if (body.contains("status")) record["status"] = required_text(body, "status");
  // A null `tags` counts as not sent and leaves the stored tags alone.
  if (body.contains("tags") && !body["tags"].is_null()) {
    record["tags"] = merge_tags(record["tags"], tags_of(body), listing_editor_keys(listing_definitions_));
  }
  if (body.contains("ward")) {
    if (!body["ward"].is_string()) throw bad_request("\"ward\" must be a text.");
    record["tags"]["ward"] = body["ward"];
  }
  // Looked up only when the code changes, and the listing's own row is excluded, so sending the
  // current code back is no conflict.
  if (record["code"] != (*stored)["code"]) {
    auto s = db_.prepare("SELECT 1 FROM listing WHERE code = ? AND id != ?")
                 .bind(1, record["code"].get<std::string>())
                 .bind(2, id);
    if (s.step())
      throw ApiError(409, "UnknownError",
                     "A listing with the code " + record["code"].get<std::string>() + " exists already.");
  }
  // write_listing sets created_ms on an update as well, so the old value must be passed along. It
  // is read again in milliseconds because listing_row has already turned it into text.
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
    // changes() reports on the latest statement, so it has to be read before the search row is
    // deleted. An unknown id gives false.
    removed = db_.changes() > 0;
    db_.prepare("DELETE FROM listing_fts WHERE rowid = ?").bind(1, id).step();
  });
  return removed;
}

// All figures are taken under one lock, so no write through this object falls between them.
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
  // Groups by the district as written in the tags, since district_key holds only the folded form.
  out["byDistrict"] = counts(db_.prepare("SELECT json_extract(tags, '$.district'), COUNT(*) FROM listing GROUP BY 1"));
  json prices = json::object();
  for (const char* category : {"sale", "rent"}) {
    auto s = db_.prepare(R"sql(
                    SELECT COUNT(*), MIN(price), MAX(price), AVG(price) FROM listing
                    WHERE status = 'active' AND category = ?
                  )sql")
                 .bind(1, category);
    // A category without active listings is left out, as its minimum, maximum and average would be
    // NULL. The average is rounded to whole VND: 1000000 and 1000001 give 1000001.
    if (s.step() && s.integer(0) > 0) {
      prices[category] = {
          {"count", s.integer(0)}, {"min", s.integer(1)}, {"max", s.integer(2)}, {"average", std::llround(s.real(3))}};
    }
  }
  out["activePrices"] = prices;
  {
    // Counts listings whose coordinates are numbers within range. The type test excludes
    // coordinates stored as text. The pair 0, 0 is not counted, though a single zero coordinate
    // is.
    auto s = db_.prepare(R"sql(
      SELECT COUNT(*) FROM listing
      WHERE json_type(tags, '$.lat') IN ('integer', 'real') AND json_type(tags, '$.lon') IN ('integer', 'real')
        AND json_extract(tags, '$.lat') BETWEEN -90 AND 90 AND json_extract(tags, '$.lon') BETWEEN -180 AND 180
        AND NOT (json_extract(tags, '$.lat') = 0 AND json_extract(tags, '$.lon') = 0)
    )sql");
    out["withCoordinates"] = s.step() ? s.integer(0) : 0;
  }
  return out;
}

// Stores the records in document order, matching existing listings by code. The catalogue, the
// clearing and the records share one transaction.
ImportResult RealEstateDb::import_listings(const ImportDocument& document, bool replace, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  ImportResult result;
  std::int64_t created = 0, updated = 0;
  db_.transaction([&] {
    if (document.catalog) {
      replace_catalog("listings", *document.catalog);
      // The definitions must be current before the first record is written, because
      // listing_search_text takes the labels from them.
      load_definitions();
      result.catalog_changed = true;
    }
    if (replace) {
      db_.exec("DELETE FROM listing");
      db_.exec("DELETE FROM listing_fts");
    }
    for (const auto& record : document.listings) {
      // Rows written earlier in this import are found too, so the last record with a repeated code
      // wins. Codes A1, A1 and none on an empty table count as 2 created and 1 updated, 3
      // imported.
      if (record.contains("code")) {
        auto s =
            db_.prepare("SELECT id, created_ms FROM listing WHERE code = ?").bind(1, record["code"].get<std::string>());
        if (s.step()) {
          auto id = s.integer(0);
          auto since = s.integer(1);
          json full = record;
          // A match is overwritten, not merged: a missing price becomes 0, a missing status
          // "active", and the old tags go. Only the id and the creation time survive.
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

// Narrows the listings for listings_for_client before they are scored. `category` is the listing's
// side of the deal, and no max_price means no ceiling. The order by id also decides between equal
// scores, as the sort there is stable.
std::vector<json> RealEstateDb::listing_candidates(const std::string& category, std::optional<std::int64_t> max_price) {
  std::lock_guard lock(mutex_);
  std::vector<json> out;
  auto s = db_.prepare(R"sql(
                  SELECT id, code, price, status, tags, created_ms, updated_ms FROM listing
                  WHERE status = 'active' AND category = ?1 AND (?2 IS NULL OR price <= ?2)
                  ORDER BY id DESC
                )sql")
               .bind(1, category)
               .bind(2, max_price);
  while (s.step()) out.push_back(listing_row(s));
  return out;
}

}  // namespace zelvo::realestate
