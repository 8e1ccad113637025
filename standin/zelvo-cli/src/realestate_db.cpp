#include "realestate_db.hpp"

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
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS listing (
      id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, price INTEGER NOT NULL, status TEXT NOT NULL,
      tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL,
      category TEXT, property_type TEXT, district_key TEXT, ward_key TEXT, location_type TEXT, legal_status TEXT,
      area REAL, bedrooms REAL)
  )sql");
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
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS client (
      id INTEGER PRIMARY KEY, name TEXT NOT NULL, phone TEXT, status TEXT NOT NULL, readiness TEXT NOT NULL,
      tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL,
      name_key TEXT, phone_digits TEXT, source_channel TEXT, budget_min INTEGER, budget_max INTEGER, category TEXT)
  )sql");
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
