#include "realestate_db.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "realestate_catalog.hpp"
#include "realestate_seed.hpp"
#include "workspace.hpp"

// The database file as a whole: its tables, the seed data of a new file, the two tag catalogues and
// the files of the working directories. Listings and customers have a file each.
namespace zelvo::realestate {

std::string iso_time(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

namespace {

// The columns after the id. The id is AUTOINCREMENT: a deleted record's id is never given again, so a
// view still holding it (a selection, an open panel) can never reach another record through it.
constexpr const char* kListingColumns =
    "code TEXT NOT NULL UNIQUE, price INTEGER NOT NULL, status TEXT NOT NULL, tags TEXT NOT NULL, "
    "created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, category TEXT, property_type TEXT, "
    "district_key TEXT, ward_key TEXT, location_type TEXT, legal_status TEXT, area REAL, bedrooms REAL";
constexpr const char* kClientColumns =
    "name TEXT NOT NULL, phone TEXT, status TEXT NOT NULL, readiness TEXT NOT NULL, tags TEXT NOT NULL, "
    "created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, name_key TEXT, phone_digits TEXT, "
    "source_channel TEXT, budget_min INTEGER, budget_max INTEGER, category TEXT";

std::string table_definition(const std::string& name, const char* columns) {
  return "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY AUTOINCREMENT, " + columns + ")";
}

// The column names of a definition's column list, for copying rows between two tables.
std::string column_names(const char* columns) {
  std::string names = "id";
  std::string_view rest(columns);
  while (!rest.empty()) {
    auto end = rest.find(',');
    auto column = rest.substr(0, end);
    while (!column.empty() && column.front() == ' ') column.remove_prefix(1);
    names += ", " + std::string(column.substr(0, column.find(' ')));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return names;
}

}  // namespace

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

// Files made before ids were AUTOINCREMENT have plain INTEGER PRIMARY KEY tables: the table is rebuilt
// in one transaction, every row with its id, and SQLite then counts on from the highest id kept.
void RealEstateDb::create_record_table(const std::string& name, const char* columns) {
  std::string stored;
  {
    auto s = db_.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?").bind(1, name);
    if (s.step()) stored = s.text(0);
    // A statement still open on the schema would keep the table below from being dropped.
    sqlite3_reset(s.raw());
  }
  if (stored.empty()) {
    db_.exec(table_definition(name, columns).c_str());
    return;
  }
  if (sqlite3_strglob("*[Aa][Uu][Tt][Oo][Ii][Nn][Cc][Rr][Ee][Mm][Ee][Nn][Tt]*", stored.c_str()) == 0) return;
  db_.transaction([&] {
    auto names = column_names(columns);
    db_.exec(table_definition(name + "_migrated", columns).c_str());
    db_.exec(("INSERT INTO " + name + "_migrated (" + names + ") SELECT " + names + " FROM " + name).c_str());
    db_.exec(("DROP TABLE " + name).c_str());
    db_.exec(("ALTER TABLE " + name + "_migrated RENAME TO " + name).c_str());
  });
}

std::int64_t RealEstateDb::next_id(const char* table) {
  auto s = db_.prepare("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0) + 1").bind(1, table);
  return s.step() ? s.integer(0) : 1;
}

void RealEstateDb::create_schema() {
  db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  // The filter columns repeat what the tags hold, kept in step on every write, so that filters use
  // plain columns; district and ward are kept folded so that "quan 7" filters "Quận 7".
  create_record_table("listing", kListingColumns);
  // Every filter column in one index, so that counting the matches of a filter reads the index
  // instead of every record with its tags.
  db_.exec("DROP INDEX IF EXISTS listing_status_price");
  db_.exec("DROP INDEX IF EXISTS listing_district");
  db_.exec(R"sql(
    CREATE INDEX IF NOT EXISTS listing_filters ON listing(
      status, category, district_key, price, ward_key, property_type, location_type, legal_status, area, bedrooms)
  )sql");
  db_.exec(R"sql(
    CREATE VIRTUAL TABLE IF NOT EXISTS listing_fts USING fts5(text, tokenize = 'unicode61 remove_diacritics 2')
  )sql");
  create_record_table("client", kClientColumns);
  db_.exec(R"sql(
    CREATE VIRTUAL TABLE IF NOT EXISTS client_fts USING fts5(text, tokenize = 'unicode61 remove_diacritics 2')
  )sql");
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS tag_def (
      kind TEXT NOT NULL, position INTEGER NOT NULL, def TEXT NOT NULL, PRIMARY KEY (kind, position))
  )sql");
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
