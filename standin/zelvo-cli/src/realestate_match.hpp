#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// How well one listing suits one customer: a score out of 100 with the reasons in words, or
// nothing when the pair cannot work (another kind of deal, a price far over the budget, a kind of
// property the customer does not want).
namespace zelvo::realestate {

using json = nlohmann::json;

struct Fit {
  int score = 0;
  std::vector<std::string> reasons;
};

std::optional<Fit> fit(const json& listing, const json& client);

// A customer still looking: not closed either way and not gone quiet.
bool client_is_open(const json& client);

inline constexpr int kMatchThreshold = 40;
inline constexpr std::size_t kMatchLimit = 20;

class RealEstateDb;

// The open customers that suit a listing, and the active listings that suit a customer: best
// first, at most kMatchLimit, each {client or listing, score, reasons}.
json clients_for_listing(RealEstateDb& data, const json& listing);
json listings_for_client(RealEstateDb& data, const json& client);

}  // namespace zelvo::realestate
