#pragma once
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

// The data a new working directory starts with: listings across Ho Chi Minh City and customers
// looking for them, made up here from fixed word lists and a fixed random sequence, so every new
// folder gets the same set (only the dates follow the clock).
namespace zelvo::realestate {

using json = nlohmann::json;

struct SeedRecord {
  json record;  // `code`/`name`, `price`, `status`, `readiness`, `phone`, `tags` as the API serves them
  std::int64_t created_ms;
  std::int64_t updated_ms;
};

// Oldest first.
std::vector<SeedRecord> seed_listings(std::int64_t now_ms);
std::vector<SeedRecord> seed_clients(std::int64_t now_ms, const std::vector<SeedRecord>& listings);

}  // namespace zelvo::realestate
