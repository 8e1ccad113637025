/*
 * Pairs listings with clients and ranks the pairs by score. fit does the judging: it either rules
 * a pair out or adds up points with reasons in Vietnamese. clients_for_listing runs it over the
 * open clients, and listings_for_client over listings the database has narrowed down first. Both
 * drop scores below kMatchThreshold and leave the order and the limit to best.
 */
#include "realestate_match.hpp"

#include <algorithm>

#include "realestate_db.hpp"
#include "text_fold.hpp"

namespace zelvo::realestate {
namespace {

// Missing and non-numeric members both read as 0, which fit treats as "not given" for limits.
double number(const json& object, const char* key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

std::string text_of(const json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A wish may be one text or a list of them, so "house" and ["house"] mean the same. Anything else
// gives an empty list, which counts as no wish.
std::vector<std::string> texts(const json& value) {
  std::vector<std::string> out;
  if (value.is_string()) out.push_back(value.get<std::string>());
  if (value.is_array()) {
    for (const auto& item : value) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
  }
  return out;
}

// The matches of one record, best first, above the threshold.
json best(std::vector<json> scored) {
  // Equal scores keep the order in which they were found. Cutting to the limit has to wait until
  // after the sort, or good matches could be lost.
  std::stable_sort(scored.begin(), scored.end(), [](const json& a, const json& b) { return a["score"] > b["score"]; });
  if (scored.size() > kMatchLimit) scored.resize(kMatchLimit);
  return scored;
}

}  // namespace

bool client_is_open(const json& client) {
  auto status = text_of(client, "status");
  // A missing or unknown status counts as open.
  return status != "closed_won" && status != "closed_lost" && status != "inactive";
}

// No value means the pair is ruled out, which differs from a low score. That happens when the deal
// types do not pair up, the price is more than 10% over budget, or the property type is not one
// the client asked for. District, area and bedrooms only add points.
std::optional<Fit> fit(const json& listing, const json& client) {
  // Stands in for missing objects. It is a named variable because the references below may bind to
  // it.
  const json empty = json::object();
  const auto& lt = listing.contains("tags") && listing["tags"].is_object() ? listing["tags"] : empty;
  const auto& ct = client.contains("tags") && client["tags"].is_object() ? client["tags"] : empty;
  auto deal = text_of(lt, "category");
  auto need = text_of(ct, "category");
  if (!((deal == "sale" && need == "buy") || (deal == "rent" && need == "rent"))) return std::nullopt;

  Fit out;
  double price = number(listing, "price");
  const auto& budget = ct.contains("budget") ? ct["budget"] : empty;
  double lo = number(budget, "min");
  double hi = number(budget, "max");
  // With a maximum of 2500000000 the cut is at 2750000000: a price of 2600000000 goes on and earns
  // 15 points below, while 2800000000 ends here.
  if (hi > 0 && price > hi * 1.1) return std::nullopt;
  if (hi <= 0 && lo <= 0) {
    out.score += 15;
  } else if (price >= lo && (hi <= 0 || price <= hi)) {
    // A maximum of 0 means no upper limit, so a minimum alone is enough for full points.
    out.score += 35;
    out.reasons.push_back("Giá trong ngân sách");
  } else if (price < lo) {
    out.score += 20;
    out.reasons.push_back("Giá thấp hơn ngân sách");
  } else {
    out.score += 15;
    out.reasons.push_back("Giá vượt ngân sách dưới 10%");
  }

  auto kinds = texts(ct.contains("property_types") ? ct["property_types"] : json());
  auto kind = text_of(lt, "property_type");
  if (!kinds.empty()) {
    // A listing without a property type fails here too, unless the client named no types.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) return std::nullopt;
    out.score += 25;
    out.reasons.push_back("Đúng loại BĐS mong muốn");
  } else {
    out.score += 10;
  }

  auto districts = texts(ct.contains("districts") ? ct["districts"] : json());
  auto district = text::fold(text_of(lt, "district"));
  for (const auto& wanted : districts) {
    // Both sides are folded before comparing. The break gives the 20 points once, even if the
    // client lists the district twice.
    if (!district.empty() && text::fold(wanted) == district) {
      out.score += 20;
      out.reasons.push_back("Đúng khu vực " + text_of(lt, "district"));
      break;
    }
  }
  if (districts.empty()) out.score += 5;

  double area = number(lt, "area");
  const auto& wanted_area = ct.contains("area") ? ct["area"] : empty;
  double area_lo = number(wanted_area, "min");
  double area_hi = number(wanted_area, "max");
  // Needs a wish and a known area. A missing minimum or maximum leaves that side open.
  if ((area_lo > 0 || area_hi > 0) && area > 0 && area >= area_lo && (area_hi <= 0 || area <= area_hi)) {
    out.score += 10;
    out.reasons.push_back("Diện tích phù hợp");
  }
  double rooms_min = number(ct.contains("bedrooms") ? ct["bedrooms"] : empty, "min");
  if (rooms_min > 0 && number(lt, "bedrooms") >= rooms_min) {
    out.score += 10;
    out.reasons.push_back("Đủ số phòng ngủ");
  }
  // The best case is 35 + 25 + 20 + 10 + 10 = 100, so the cap matters only if a weight is raised.
  if (out.score > 100) out.score = 100;
  return out;
}

json clients_for_listing(RealEstateDb& data, const json& listing) {
  std::vector<json> scored;
  for (auto& client : data.all_clients()) {
    if (!client_is_open(client)) continue;
    auto match = fit(listing, client);
    if (match && match->score >= kMatchThreshold)
      scored.push_back({{"client", client}, {"score", match->score}, {"reasons", match->reasons}});
  }
  return best(std::move(scored));
}

json listings_for_client(RealEstateDb& data, const json& client) {
  const json empty = json::object();
  const auto& tags = client.contains("tags") && client["tags"].is_object() ? client["tags"] : empty;
  auto need = tags.value("category", std::string());
  std::vector<json> scored;
  // Any other need gives an empty list without a query.
  if (need == "buy" || need == "rent") {
    std::optional<std::int64_t> ceiling;
    if (tags.contains("budget") && tags["budget"].is_object() && tags["budget"].value("max", json()).is_number()) {
      double max = tags["budget"]["max"].get<double>();
      // Must use the same 10% as fit, or the query would hide listings that fit accepts. Dropping
      // the fraction loses nothing because prices are whole: 2750000005.5 and 2750000005 admit the
      // same ones.
      if (max > 0) ceiling = static_cast<std::int64_t>(max * 1.1);
    }
    for (auto& listing : data.listing_candidates(need == "buy" ? "sale" : "rent", ceiling)) {
      auto match = fit(listing, client);
      if (match && match->score >= kMatchThreshold)
        scored.push_back({{"listing", listing}, {"score", match->score}, {"reasons", match->reasons}});
    }
  }
  return best(std::move(scored));
}

}  // namespace zelvo::realestate
