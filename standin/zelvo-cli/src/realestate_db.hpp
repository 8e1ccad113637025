#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "realestate_import.hpp"
#include "sqlite_db.hpp"

// The real-estate data of one working directory, in a SQLite file of its own: listings, customers
// (their interactions inside their tags) and the two tag catalogues. A new file is seeded with the
// made-up data set. Records are served as the API shows them: {id, code, price, status, tags,
// createdAt, updatedAt} and {id, name, phone?, status, readiness, tags, createdAt, updatedAt}.
namespace zelvo::realestate {

using json = nlohmann::json;

struct ListingFilter {
  std::optional<std::string> status, ward, category, property_type, location_type, legal_status, district, search;
  std::optional<std::int64_t> min_price, max_price, bedrooms;
  std::optional<double> min_area, max_area;
  std::int64_t limit = 50;
  std::int64_t offset = 0;
};

struct ClientFilter {
  std::optional<std::string> status, readiness, name, phone, source_channel, search;
  std::optional<std::int64_t> min_budget, max_budget;
  std::int64_t limit = 50;
  std::int64_t offset = 0;
};

// What a write did, so the caller can send its one change event.
struct ImportResult {
  json summary;  // {imported, created, updated, replaced}
  bool catalog_changed = false;
};

class RealEstateDb {
 public:
  // Opens the file, creating the tables; a file that has never been seeded gets the seed data.
  RealEstateDb(const std::string& path, std::int64_t now_ms);

  json listings(const ListingFilter& filter);  // {data, total}
  std::optional<json> listing(std::int64_t id);
  json create_listing(const json& body, std::int64_t now_ms);
  std::optional<json> update_listing(std::int64_t id, const json& body, std::int64_t now_ms);
  bool delete_listing(std::int64_t id);
  json listing_stats();
  ImportResult import_listings(const ImportDocument& document, bool replace, std::int64_t now_ms);
  // Active listings of the deal kind, at most `max_price` (none: any), for matching.
  std::vector<json> listing_candidates(const std::string& category, std::optional<std::int64_t> max_price);

  json clients(const ClientFilter& filter);  // {data, total}
  std::optional<json> client(std::int64_t id);
  json create_client(const json& body, std::int64_t now_ms);
  std::optional<json> update_client(std::int64_t id, const json& body, std::int64_t now_ms);
  bool delete_client(std::int64_t id);
  std::optional<json> add_interaction(std::int64_t id, const json& interaction, std::int64_t now_ms);
  json client_stats();
  json hot_clients();
  std::vector<json> all_clients();

  // {"tags": [...]} of "listings" or "clients", byte for byte as stored, so that the fields of a
  // schema keep their order.
  std::string tag_catalog_body(const std::string& kind);

  const std::string& path() const { return db_.path(); }

 private:
  void create_schema();
  void create_record_table(const std::string& name, const char* columns);
  // The id a new record of `table` gets: above every id the table has ever given.
  std::int64_t next_id(const char* table);
  void seed(std::int64_t now_ms);
  void load_definitions();
  std::int64_t insert_listing(const json& record, std::int64_t created_ms, std::int64_t updated_ms);
  void write_listing(std::int64_t id, const json& record, std::int64_t created_ms, std::int64_t updated_ms);
  std::int64_t insert_client(const json& record, std::int64_t created_ms, std::int64_t updated_ms);
  void write_client(std::int64_t id, const json& record, std::int64_t created_ms, std::int64_t updated_ms);
  std::optional<json> read_listing(std::int64_t id);
  std::optional<json> read_client(std::int64_t id);
  std::string listing_search_text(const json& record);
  void replace_catalog(const std::string& kind, const nlohmann::ordered_json& definitions);

  std::mutex mutex_;
  sql::Db db_;
  std::vector<json> listing_definitions_;
};

// One database per working directory, opened on first use, under `<state>/realestate/`.
class RealEstateFolders {
 public:
  explicit RealEstateFolders(std::string state_dir) : state_dir_(std::move(state_dir)) {}
  RealEstateDb& at(const std::string& directory);
  // Files a directory's import may read live here.
  std::string import_dir() const { return state_dir_ + "/import"; }

 private:
  std::string state_dir_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<RealEstateDb>> open_;
};

std::string iso_time(std::int64_t ms);

}  // namespace zelvo::realestate
