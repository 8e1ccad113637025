#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "http_types.hpp"
#include "realestate_catalog.hpp"
#include "realestate_import.hpp"
#include "realestate_merge.hpp"
#include "realestate_seed.hpp"
#include "test_client.hpp"
#include "text_fold.hpp"

namespace zelvo::realestate {
namespace {
namespace fs = std::filesystem;

TEST(TextFold, FoldsVietnameseAsPeopleTypeIt) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{{"Quận 7", "quan 7"},
                                         {"ĐƯỜNG Nguyễn Hữu Thọ", "duong nguyen huu tho"},
                                         {"Thảo Điền", "thao dien"},
                                         {"Qua\xCC\xA3\xCC\x82n", "quan"},  // decomposed marks
                                         {"abc\xFF", "abc\xEF\xBF\xBD"}}) {
    EXPECT_EQ(text::fold(c.in), c.out) << c.in;
  }
  EXPECT_EQ(text::all_words_query("  Quận 7, \"Phú\" Mỹ* OR x"), R"("quan"* "7" "phu"* "my"* "or"* "x"*)");
  EXPECT_EQ(text::phrase_query("Quận 7"), R"("quan"* + "7"*)");
  EXPECT_EQ(text::phrase_query("!!! ---"), "");
}

TEST(MergeTags, ReplacesOnlyWhatTheEditorManages) {
  std::vector<ManagedKey> managed = {{"area", {}}, {"notes", {}}, {"budget", {"min", "max"}}};
  json stored = {{"area", 80},
                 {"notes", "old"},
                 {"frontage", 5},
                 {"interactions", json::array({1})},
                 {"budget", {{"min", 1}, {"max", 2}, {"notes", "vay 30%"}}}};
  json sent = {{"area", 90}, {"budget", {{"min", 3}}}, {"extra", "x"}};
  json merged = merge_tags(stored, sent, managed);
  EXPECT_EQ(merged["area"], 90);
  EXPECT_FALSE(merged.contains("notes")) << "a managed key left out was emptied by the user";
  EXPECT_EQ(merged["frontage"], 5);
  EXPECT_EQ(merged["interactions"], json::array({1}));
  EXPECT_EQ(merged["budget"], (json{{"min", 3}, {"notes", "vay 30%"}}));
  EXPECT_EQ(merged["extra"], "x");
  EXPECT_FALSE(merge_tags(json{{"budget", {{"min", 1}}}}, json::object(), managed).contains("budget"));
  EXPECT_FALSE(merge_tags(json{{"x", 1}}, json{{"x", nullptr}}, managed).contains("x"));
}

TEST(Catalog, ListingEditorKeysLeaveOutHiddenAndReadOnlyTags) {
  std::vector<json> defs;
  for (const auto& d : listing_tag_catalog()) defs.push_back(json::parse(d.dump()));
  auto keys = listing_editor_keys(defs);
  std::set<std::string> names;
  for (const auto& k : keys) names.insert(k.key);
  EXPECT_TRUE(names.count("lat") && names.count("area") && names.count("notes"));
  EXPECT_FALSE(names.count("internal_score")) << "hidden";
  EXPECT_FALSE(names.count("view_count")) << "not editable";
  auto negotiation =
      std::find_if(keys.begin(), keys.end(), [](const ManagedKey& k) { return k.key == "price_negotiation"; });
  ASSERT_NE(negotiation, keys.end());
  EXPECT_EQ(std::set<std::string>(negotiation->fields.begin(), negotiation->fields.end()),
            (std::set<std::string>{"price", "confidence", "notes"}))
      << "an object with a schema owns only its fields";
}

TEST(Seed, IsARealisticSetCoveringWhatTheViewsShow) {
  auto listings = seed_listings(1'700'000'000'000);
  auto clients = seed_clients(1'700'000'000'000, listings);
  EXPECT_EQ(listings.size(), 250u);
  EXPECT_EQ(clients.size(), 60u);
  std::set<std::string> codes, districts, types;
  int without_coordinates = 0, invalid_coordinates = 0, with_activity = 0, legacy_sides = 0;
  for (const auto& l : listings) {
    EXPECT_NO_THROW((void)l.record.dump()) << "valid UTF-8";
    const auto& tags = l.record["tags"];
    codes.insert(l.record["code"].get<std::string>());
    districts.insert(tags["district"].get<std::string>());
    types.insert(tags["property_type"].get<std::string>());
    EXPECT_EQ(l.record["price"].get<std::int64_t>() % 500'000, 0) << "whole VND in quoted steps";
    if (!tags.contains("lat")) {
      ++without_coordinates;
    } else if (std::fabs(tags["lat"].get<double>()) > 90 || tags["lat"] == 0 || tags["lat"].get<double>() > 100) {
      ++invalid_coordinates;
    }
    if (tags.contains("interactions")) ++with_activity;
    if (tags.contains("frontage")) ++legacy_sides;
  }
  EXPECT_EQ(codes.size(), listings.size());
  EXPECT_GE(districts.size(), 12u);
  EXPECT_EQ(types.size(), 7u);
  EXPECT_GT(without_coordinates, 5);
  EXPECT_GT(invalid_coordinates, 3);
  EXPECT_GT(with_activity, 20);
  EXPECT_GT(legacy_sides, 5);
  for (const auto& c : clients) EXPECT_NO_THROW((void)c.record.dump());
}

TEST(Import, ReadsJsonAndCsvIntoListings) {
  auto doc = parse_import(
      R"([{"code": "A-1", "price": 2500000000, "ward": "Tân Phong", "address": "1 Lê Lợi", "tags": {"area": 50}}])",
      "x.json");
  ASSERT_EQ(doc.listings.size(), 1u);
  EXPECT_EQ(doc.listings[0]["tags"], (json{{"area", 50}, {"ward", "Tân Phong"}, {"address", "1 Lê Lợi"}}));
  EXPECT_FALSE(doc.catalog);

  auto csv = parse_import(
      "\xEF\xBB\xBF"
      "code,price,address,area,notes\r\nB-1,\"3000000000\",\"12 Nguyễn Huệ, Quận 1\",80.5,\"nói \"\"ok\"\"\"\n\n",
      "a.CSV");
  ASSERT_EQ(csv.listings.size(), 1u);
  EXPECT_EQ(csv.listings[0]["price"], 3000000000);
  EXPECT_EQ(csv.listings[0]["tags"]["address"], "12 Nguyễn Huệ, Quận 1");
  EXPECT_EQ(csv.listings[0]["tags"]["area"], 80.5);
  EXPECT_EQ(csv.listings[0]["tags"]["notes"], "nói \"ok\"");

  auto with_catalog = parse_import(
      R"({"listings": [], "tags": [{"key": "z", "type": "string", "name": "Z"}, {"key": "a", "type": "number"}]})", "");
  ASSERT_TRUE(with_catalog.catalog);
  EXPECT_EQ((*with_catalog.catalog)[0]["key"], "z") << "definitions keep their order";
}

TEST(Import, HostileContentIsRefusedWithAReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"code,price\nA,\"unterminated\n", "a.csv"},
      {"code,price\nA,12abc\n", "a.csv"},
      {"code,price\nA,1,2,3\n", "a.csv"},
      {",price\nA,1\n", "a.csv"},
      {"", "a.csv"},
      {"{not json", "a.json"},
      {"[1, 2]", "a.json"},
      {R"([{"price": -5}])", "a.json"},
      {R"([{"price": "5"}])", "a.json"},
      {R"([{"code": ""}])", "a.json"},
      {R"({"listings": {}})", "a.json"},
      {R"({"listings": [], "tags": [{"type": "x"}]})", "a.json"},
      {"code\n\xC3\x28\n", "a.csv"},
      {"[]", "a.xlsx"},
      {std::string("[{\"code\": \"a\0b\"}]", 16), "a.json"},
  };
  for (const auto& [content, name] : cases) {
    try {
      parse_import(content, name);
      ADD_FAILURE() << "accepted: " << content;
    } catch (const ApiError& error) {
      EXPECT_EQ(error.status, 400) << content;
      EXPECT_FALSE(std::string(error.what()).empty());
    }
  }
}

TEST(Import, PathsStayInsideTheImportFolder) {
  test::TempDir temp;
  auto dir = temp.path + "/import";
  fs::create_directories(dir + "/sub");
  std::ofstream(dir + "/sub/ok.json") << "[]";
  std::ofstream(temp.path + "/secret.json") << "[]";
  fs::create_symlink(temp.path + "/secret.json", dir + "/link.json");
  fs::create_hard_link(temp.path + "/secret.json", dir + "/hard.json");
  EXPECT_EQ(read_import_file(dir, "sub/ok.json"), "[]");
  EXPECT_EQ(read_import_file(dir, dir + "/sub/ok.json"), "[]");
  for (auto refused : {std::string("../secret.json"), temp.path + "/secret.json", std::string("link.json"),
                       std::string("/etc/passwd"), std::string("sub/../../secret.json"), std::string("hard.json")}) {
    try {
      read_import_file(dir, refused);
      ADD_FAILURE() << "allowed " << refused;
    } catch (const ApiError& error) {
      EXPECT_EQ(error.status, 403) << refused;
    }
  }
  EXPECT_THROW(read_import_file(dir, "missing.json"), ApiError);
  EXPECT_THROW(read_import_file(dir, "sub"), ApiError);
  EXPECT_THROW(read_import_file(dir, ""), ApiError);
}

}  // namespace
}  // namespace zelvo::realestate
