/*
 * Keeps customer records in the client table and beside each one a row in the client_fts search
 * table. Every save goes through write_client, which stores the tags as JSON text and derives from
 * them the filter columns and the search text; reads turn rows back into JSON through client_row.
 * The public methods hold the object's mutex for their database work, while the insert, read and
 * write helpers take no lock and rely on their caller. Changes load the whole record, alter it in
 * memory and write all of it back inside a transaction.
 */
#include <algorithm>
#include <cmath>

#include "http_types.hpp"
#include "realestate_catalog.hpp"
#include "realestate_db.hpp"
#include "realestate_merge.hpp"
#include "realestate_records.hpp"
#include "text_fold.hpp"

// The customer half of the real-estate database: records with their interactions, filters, search
// and statistics.
namespace zelvo::realestate {
namespace {

// Applied both to the stored phone and to the phone filter, so punctuation never decides a match:
// "+84 90-12" and "849012" both become "849012". A text without digits gives an empty string.
std::string digits_of(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// LIKE's own wildcards in a bound value are matched literally (ESCAPE '\').
std::string like_contains(const std::string& text) {
  // The outer percent signs are the only ones left as wildcards: "5%" becomes "%5\%%", which finds
  // a literal "5%" anywhere in the column.
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// Reads columns by position, so a query passed here must select id, name, phone, status,
// readiness, tags, created_ms and updated_ms in exactly that order.
json client_row(sql::Statement& s) {
  json out = {{"id", s.integer(0)},
              {"name", s.text(1)},
              {"status", s.text(3)},
              {"readiness", s.text(4)},
              {"tags", json::parse(s.text(5))},
              {"createdAt", iso_time(s.integer(6))},
              {"updatedAt", iso_time(s.integer(7))}};
  // A NULL phone leaves the member out instead of showing it as null.
  if (!s.is_null(2)) out["phone"] = s.text(2);
  return out;
}

// Copies only the fields present in the body, so absent ones keep what the record already has. A
// null phone counts as not sent, whereas a null name is refused. It changes only the record in
// memory, so a throw leaves the database untouched.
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

// Inserts the record or overwrites the row with the same id. Call it inside a transaction, since
// the client row and its search row are written by separate statements and must change together.
void RealEstateDb::write_client(std::int64_t id, const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  const auto& tags = record["tags"];
  // A budget or source that is missing or not an object is read as an empty one, so its filter
  // columns get no value and the save still succeeds.
  const json budget = tags.contains("budget") && tags["budget"].is_object() ? tags["budget"] : json::object();
  const json source = tags.contains("source") && tags["source"].is_object() ? tags["source"] : json::object();
  // The columns hold whole numbers, so a bound of 2.5 is stored as 3; the tags keep the exact
  // figure.
  auto budget_bound = [&](const char* key) -> sql::Value {
    auto n = number_member(budget, key);
    return n ? sql::Value(static_cast<std::int64_t>(std::llround(*n))) : sql::Value();
  };
  auto phone = text_member(record, "phone");
  // Numbered parameters let one bound value serve both the insert and the update branch. The
  // update also sets created_ms, so a caller changing a record must pass the stored creation time
  // back in.
  db_.prepare(R"sql(
        INSERT INTO client (id, name, phone, status, readiness, tags, created_ms, updated_ms, name_key, phone_digits,
                            source_channel, budget_min, budget_max, category)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)
        ON CONFLICT(id) DO UPDATE SET
          name = ?2, phone = ?3, status = ?4, readiness = ?5, tags = ?6, created_ms = ?7, updated_ms = ?8,
          name_key = ?9, phone_digits = ?10, source_channel = ?11, budget_min = ?12, budget_max = ?13, category = ?14
      )sql")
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
  // Only these fields can be found by search; interactions are not among them.
  std::string text = record["name"].get<std::string>() + " " + phone.value_or("");
  for (const char* key : {"email", "occupation", "notes"}) {
    if (auto value = text_member(tags, key)) text += " " + *value;
  }
  // Districts may be a single text or a list; list items that are not text are skipped.
  if (tags.contains("districts")) {
    const auto& d = tags["districts"];
    if (d.is_string()) text += " " + d.get<std::string>();
    if (d.is_array()) {
      for (const auto& item : d) {
        if (item.is_string()) text += " " + item.get<std::string>();
      }
    }
  }
  // The old search row has to go first, because inserting a second row with the same rowid would
  // fail. For a new client the delete matches nothing.
  db_.prepare("DELETE FROM client_fts WHERE rowid = ?").bind(1, id).step();
  db_.prepare("INSERT INTO client_fts (rowid, text) VALUES (?, ?)").bind(1, id).bind(2, text::fold(text)).step();
}

// Taking the id and writing the row must happen under one lock and transaction: if two inserts got
// the same id, the second would overwrite the first through the upsert.
std::int64_t RealEstateDb::insert_client(const json& record, std::int64_t created_ms, std::int64_t updated_ms) {
  std::int64_t id = next_id("client");
  write_client(id, record, created_ms, updated_ms);
  return id;
}

// Takes no lock, so methods already holding the mutex can call it; calling client() from them
// would lock a non-recursive mutex twice.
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
  // A parameter bound as NULL switches its condition off. The budget conditions test for overlap,
  // and a missing bound counts as open: a client with 200 to 300 matches a filter of 250 to 500,
  // because 300 >= 250 and 200 <= 500.
  static const char* kWhere = R"sql(
    WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR readiness = ?2)
      AND (?3 IS NULL OR name_key LIKE ?3 ESCAPE '\') AND (?4 IS NULL OR phone_digits LIKE ?4 ESCAPE '\')
      AND (?5 IS NULL OR source_channel = ?5)
      AND (?6 IS NULL OR budget_max IS NULL OR budget_max >= ?6)
      AND (?7 IS NULL OR budget_min IS NULL OR budget_min <= ?7)
      AND (?8 IS NULL OR id IN (SELECT rowid FROM client_fts WHERE client_fts MATCH ?8))
  )sql";
  static const std::string page_sql =
      std::string("SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client") + kWhere +
      " ORDER BY id DESC LIMIT ?9 OFFSET ?10";
  static const std::string count_sql = std::string("SELECT COUNT(*) FROM client") + kWhere;
  // A phone filter without digits ends up empty and is bound as NULL below, so it filters nothing.
  auto phone_digits = f.phone ? std::optional<std::string>(digits_of(*f.phone)) : std::nullopt;
  auto search = search_query(db_, "SELECT 1 FROM client_fts WHERE client_fts MATCH ? LIMIT 1", f.search);
  // Binds the eight parameters both queries share, so the page and the total always use the same
  // conditions. Limit and offset exist only in the page query and are bound there.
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

// Status and readiness start as "new" and "cold" and give way to values in the body. The body is
// checked before the lock is taken.
json RealEstateDb::create_client(const json& body, std::int64_t now_ms) {
  json record = {
      {"name", required_text(body, "name")}, {"status", "new"}, {"readiness", "cold"}, {"tags", tags_of(body)}};
  apply_client_fields(record, body);
  std::lock_guard lock(mutex_);
  std::int64_t id = 0;
  db_.transaction([&] { id = insert_client(record, now_ms, now_ms); });
  return *read_client(id);
}

// Returns nullopt for an unknown id. A body without tags changes just the fields it carries; one
// with tags also merges them under the customer editor's key list, so members that list leaves to
// others stay.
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
  // The record holds the creation time only as formatted text, so the milliseconds are read again
  // for write_client.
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
    // Read before the next delete, which would replace the change count with that of the search
    // table.
    removed = db_.changes() > 0;
    db_.prepare("DELETE FROM client_fts WHERE rowid = ?").bind(1, id).step();
  });
  return removed;
}

// Builds the entry from known members only, so anything else in the body is dropped, and validates
// it all before taking the lock.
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
    // A given date is kept in the form it was sent, text or number; only a missing or null one
    // becomes the current time as ISO text.
    entry["date"] = body["date"];
  } else {
    entry["date"] = iso_time(now_ms);
  }
  if (body.contains("listing_codes") && !body["listing_codes"].is_null()) {
    const auto& codes = body["listing_codes"];
    // An empty list passes, but one item that is not text rejects the whole request.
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
  // Anything other than a list under "interactions" is replaced by an empty one before the append,
  // so entries stay in the order they were added.
  if (!tags.contains("interactions") || !tags["interactions"].is_array()) tags["interactions"] = json::array();
  tags["interactions"].push_back(entry);
  std::int64_t created = 0;
  {
    auto s = db_.prepare("SELECT created_ms FROM client WHERE id = ?").bind(1, id);
    if (s.step()) created = s.integer(0);
  }
  // Passing now_ms as the update time also moves the client up in hot_clients.
  db_.transaction([&] { write_client(id, record, created, now_ms); });
  return read_client(id);
}

// One lock spans all the queries, so the total and the groups describe the same state. Source and
// category are grouped by the columns write_client derives, without parsing tags.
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

// Returns at most 20 clients, latest change first, with the higher id first on equal times. Closed
// or inactive clients are left out even while their readiness is still "hot".
json RealEstateDb::hot_clients() {
  std::lock_guard lock(mutex_);
  json data = json::array();
  auto s = db_.prepare(R"sql(
    SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client
    WHERE readiness = 'hot' AND status NOT IN ('closed_won', 'closed_lost', 'inactive')
    ORDER BY updated_ms DESC, id DESC LIMIT 20
  )sql");
  while (s.step()) data.push_back(client_row(s));
  return {{"data", data}};
}

// Has no limit and parses the tags of every client, so its cost grows with the table; the highest
// id comes first.
std::vector<json> RealEstateDb::all_clients() {
  std::lock_guard lock(mutex_);
  std::vector<json> out;
  auto s = db_.prepare(
      "SELECT id, name, phone, status, readiness, tags, created_ms, updated_ms FROM client ORDER BY id DESC");
  while (s.step()) out.push_back(client_row(s));
  return out;
}

}  // namespace zelvo::realestate
