// The real-estate operations against the running stand-in: filters and paging, search without
// accents, the update rule, one event per change, the read-only query, the import folder, and the
// data after the process is killed in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "test_client.hpp"

namespace zelvo::test {
namespace {
namespace fs = std::filesystem;

class RealEstate : public ::testing::Test {
 protected:
  void SetUp() override { running = std::make_unique<Running>(); }

  HttpResult call(const std::string& method, const std::string& target, const json& body = nullptr) const {
    return running->call(method, target, body);
  }
  json ok(const std::string& method, const std::string& target, const json& body = nullptr) const {
    auto result = call(method, target, body);
    EXPECT_EQ(result.status, 200) << method << " " << target << ": " << result.body;
    return result.json_body();
  }
  std::string import_dir() const { return running->state.path + "/zelvo/import"; }

  // A small known set in place of the seed data.
  void load_fixture() {
    json listings = json::array();
    auto add = [&](std::string code, std::int64_t price, std::string status, json tags) {
      listings.push_back({{"code", code}, {"price", price}, {"status", status}, {"tags", tags}});
    };
    add("F-1", 3'000'000'000, "active",
        {{"category", "sale"},
         {"property_type", "house"},
         {"district", "Quận 7"},
         {"ward", "Tân Phong"},
         {"address", "12 Nguyễn Thị Thập, Phường Tân Phong, Quận 7"},
         {"area", 60},
         {"bedrooms", 3}});
    add("F-2", 8'500'000'000, "active",
        {{"category", "sale"},
         {"property_type", "villa"},
         {"district", "Thủ Đức"},
         {"ward", "Thảo Điền"},
         {"address", "5 Quốc Hương, Phường Thảo Điền, Thủ Đức"},
         {"area", 240},
         {"bedrooms", 5}});
    add("F-3", 25'000'000, "active",
        {{"category", "rent"},
         {"property_type", "apartment"},
         {"district", "Quận 7"},
         {"ward", "Tân Phú"},
         {"address", "Căn A-12.05, Sunrise City, Đường Nguyễn Hữu Thọ, Quận 7"},
         {"area", 75},
         {"bedrooms", 2}});
    add("F-4", 4'200'000'000, "sold",
        {{"category", "sale"}, {"property_type", "house"}, {"district", "Quận 7"}, {"area", 52}});
    add("F-5", 1'900'000'000, "active",
        {{"category", "sale"},
         {"property_type", "land"},
         {"district", "Nhà Bè"},
         {"area", 100},
         {"location_type", "mat_tien"},
         {"legal_status", "so_hong"}});
    auto summary = ok("POST", "/zelvo/listings/import-content",
                      {{"content", listings.dump()}, {"filename", "fixture.json"}, {"replace", true}});
    ASSERT_EQ(summary["imported"], 5);
  }

  std::vector<std::string> codes(const std::string& query) const {
    auto page = ok("GET", "/zelvo/listings?" + query);
    std::vector<std::string> out;
    for (const auto& l : page["data"]) out.push_back(l["code"]);
    return out;
  }

  std::unique_ptr<Running> running;
};

TEST_F(RealEstate, NewFolderStartsWithTheSeedDataAndCatalogue) {
  auto stats = ok("GET", "/zelvo/listings/stats");
  EXPECT_EQ(stats["total"], 250);
  EXPECT_LT(stats["withCoordinates"].get<int>(), 250);
  EXPECT_EQ(ok("GET", "/zelvo/clients/stats")["total"], 60);
  // The catalogue is served as stored, so a schema's fields keep their display order.
  auto raw = call("GET", "/zelvo/tags/listings").body;
  auto negotiation = raw.find("\"price_negotiation\"");
  ASSERT_NE(negotiation, std::string::npos);
  EXPECT_LT(raw.find("\"price\":{", negotiation), raw.find("\"confidence\":{", negotiation));
  std::set<std::string> types, groups;
  bool hidden = false, read_only = false, english_only = false;
  auto catalog = json::parse(raw);
  for (const auto& def : catalog["tags"]) {
    types.insert(def["type"]);
    groups.insert(def["group"]);
    hidden |= def.value("hidden", false);
    read_only |= def.contains("editable") && def["editable"] == false;
    english_only |= def["name"].is_object() && !def["name"].contains("vi");
  }
  EXPECT_EQ(types, (std::set<std::string>{"enum", "number", "string", "array", "object"}));
  EXPECT_TRUE(groups.count("required") && groups.count("business") && groups.count("meta"));
  EXPECT_TRUE(hidden && read_only && english_only);
  EXPECT_TRUE(ok("GET", "/zelvo/tags/clients")["tags"].is_array());
}

TEST_F(RealEstate, FiltersAndPagingTotals) {
  load_fixture();
  struct Case {
    std::string query;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {"status=active", {"F-5", "F-3", "F-2", "F-1"}},
      {"category=sale&status=active", {"F-5", "F-2", "F-1"}},
      {"district=Qu%E1%BA%ADn%207", {"F-4", "F-3", "F-1"}},
      {"district=quan%207&maxPrice=5000000000&category=sale", {"F-4", "F-1"}},
      {"minPrice=3000000000&maxPrice=8500000000", {"F-4", "F-2", "F-1"}},
      {"minArea=60&maxArea=100", {"F-5", "F-3", "F-1"}},
      {"bedrooms=3", {"F-2", "F-1"}},
      {"ward=thao%20dien", {"F-2"}},
      {"property_type=house", {"F-4", "F-1"}},
      {"location_type=mat_tien&legal_status=so_hong", {"F-5"}},
      {"status=rented", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(codes(c.query), c.codes) << c.query;

  auto first = ok("GET", "/zelvo/listings?limit=2&offset=0");
  auto last = ok("GET", "/zelvo/listings?limit=2&offset=4");
  EXPECT_EQ(first["total"], 5);
  EXPECT_EQ(first["data"].size(), 2u);
  EXPECT_EQ(last["total"], 5);
  EXPECT_EQ(last["data"].size(), 1u);
  EXPECT_EQ(ok("GET", "/zelvo/listings?offset=50")["total"], 5);
  for (auto bad : {"limit=0", "limit=5000", "offset=-1", "minPrice=abc", "maxArea=1e999"}) {
    EXPECT_EQ(call("GET", std::string("/zelvo/listings?") + bad).status, 400) << bad;
  }
}

TEST_F(RealEstate, SearchIgnoresAccentsAndCase) {
  load_fixture();
  struct Case {
    std::string q;
    std::set<std::string> codes;
  };
  for (const auto& c : std::vector<Case>{{"quan%207", {"F-1", "F-3", "F-4"}},
                                         {"QU%E1%BA%ACN%207", {"F-1", "F-3", "F-4"}},
                                         {"thao%20dien", {"F-2"}},
                                         {"duong%20nguyen%20huu", {"F-3"}},
                                         {"nguyen%20thi", {"F-1"}},
                                         {"mat%20tien", {"F-5"}},
                                         {"F-2", {"F-2"}},
                                         {"%22%29%20OR%20*%20NEAR(", {}},
                                         {"khong%20co", {}}}) {
    auto found = codes("search=" + c.q);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.codes) << c.q;
  }
  auto quick = ok("GET", "/zelvo/search/quick?q=thao%20dien");
  EXPECT_EQ(quick["listings"].size(), 1u);
  EXPECT_TRUE(quick["clients"].is_array());
  EXPECT_EQ(ok("GET", "/zelvo/search/listings?q=quan%207&category=rent")["total"], 1);
  auto global = ok("GET", "/zelvo/search?q=quan&types=listings");
  EXPECT_TRUE(global.contains("listings") && !global.contains("clients"));
}

TEST_F(RealEstate, UpdateKeepsWhatTheEditorDoesNotManage) {
  auto listing =
      ok("POST", "/zelvo/listings",
         {{"code", "U-1"},
          {"price", 2'000'000'000},
          {"ward", "Bến Nghé"},
          {"tags",
           {{"category", "sale"},
            {"area", 60},
            {"notes", "cũ"},
            {"frontage", 5},
            {"depth", 12},
            {"internal_score", 70},
            {"view_count", 12},
            {"interactions", json::array({{{"type", "call"}}})},
            {"price_negotiation", {{"price", 1'900'000'000}, {"confidence", 0.8}, {"broker_note", "giữ"}}}}}});
  EXPECT_EQ(listing["tags"]["ward"], "Bến Nghé") << "the ward is kept in the tags";
  auto id = std::to_string(listing["id"].get<int>());
  // What the listing editor sends: price, status and the tags that hold a value; the user emptied
  // the notes and the negotiation's confidence, and changed the area.
  auto updated = ok("PUT", "/zelvo/listings/" + id,
                    {{"price", 2'100'000'000.0000002},
                     {"status", "sold"},
                     {"tags",
                      {{"category", "sale"},
                       {"ward", "Bến Nghé"},
                       {"area", 65},
                       {"width", 5},
                       {"price_negotiation", {{"price", 2'000'000'000}}}}}});
  const auto& tags = updated["tags"];
  EXPECT_EQ(updated["price"], 2'100'000'000) << "whole VND";
  EXPECT_EQ(updated["status"], "sold");
  EXPECT_EQ(updated["code"], "U-1");
  EXPECT_EQ(tags["area"], 65);
  EXPECT_EQ(tags["width"], 5);
  EXPECT_FALSE(tags.contains("notes"));
  for (auto kept : {"frontage", "depth", "internal_score", "view_count", "interactions", "ward"})
    EXPECT_TRUE(tags.contains(kept)) << kept;
  EXPECT_EQ(tags["price_negotiation"], (json{{"price", 2'000'000'000}, {"broker_note", "giữ"}}));
  EXPECT_EQ(ok("GET", "/zelvo/listings/" + id), updated);

  auto client = ok("GET", "/zelvo/clients/1");
  auto cid = std::to_string(client["id"].get<int>());
  auto before = client["tags"];
  auto saved = ok(
      "PUT", "/zelvo/clients/" + cid,
      {{"name", client["name"]},
       {"status", "active"},
       {"readiness", "hot"},
       {"tags",
        {{"category", "buy"}, {"budget", {{"min", 1'000'000'000}, {"max", 0}}}, {"source", {{"channel", "zalo"}}}}}});
  EXPECT_EQ(saved["tags"]["budget"]["min"], 1'000'000'000);
  EXPECT_EQ(saved["tags"]["source"]["channel"], "zalo");
  EXPECT_EQ(saved["tags"]["source"].value("first_message", json()), before["source"].value("first_message", json()));
  EXPECT_EQ(saved["tags"].value("interactions", json()), before.value("interactions", json()));
  EXPECT_FALSE(saved.contains("phone")) << "an editor save without a phone emptied it";

  EXPECT_EQ(call("PUT", "/zelvo/listings/999999", {{"price", 1}}).status, 404);
  EXPECT_EQ(call("PUT", "/zelvo/listings/abc", {{"price", 1}}).status, 404);
  for (const auto& bad : {json{{"price", -1}}, json{{"price", "1 tỷ"}}, json{{"tags", json::array()}},
                          json{{"status", ""}}, json{{"code", 5}}}) {
    EXPECT_EQ(call("PUT", "/zelvo/listings/" + id, bad).status, 400) << bad.dump();
  }
  auto taken = ok("GET", "/zelvo/listings?limit=1&offset=3")["data"][0]["code"];
  EXPECT_EQ(call("PUT", "/zelvo/listings/" + id, {{"code", taken}}).status, 409);
}

TEST_F(RealEstate, EveryChangeSendsOneEventForItsDirectory) {
  EventReader events(running->port());
  auto created = ok("POST", "/zelvo/listings", {{"code", "E-1"}, {"price", 1}});
  auto id = std::to_string(created["id"].get<int>());
  ok("PUT", "/zelvo/listings/" + id, {{"status", "inactive"}});
  ok("GET", "/zelvo/listings/" + id);
  ok("GET", "/zelvo/listings?search=e");
  EXPECT_EQ(call("PUT", "/zelvo/listings/999999", {{"price", 1}}).status, 404);
  ok("DELETE", "/zelvo/listings/" + id);
  EXPECT_EQ(call("DELETE", "/zelvo/listings/" + id).status, 404);
  ok("POST", "/zelvo/listings/import-content", {{"content", "code,price\nE-2,5\nE-3,6\n"}, {"filename", "e.csv"}});
  ok("PUT", "/zelvo/clients/2", {{"readiness", "warm"}});
  ok("POST", "/zelvo/clients/2/interactions", {{"type", "call"}, {"summary", "Gọi lại"}});
  auto client = ok("POST", "/zelvo/clients", {{"name", "Lê Văn Tâm"}});
  ok("DELETE", "/zelvo/clients/" + std::to_string(client["id"].get<int>()));

  auto real_estate = [](const std::vector<json>& items) {
    std::vector<json> out;
    for (const auto& item : items) {
      if (item["payload"]["type"].get<std::string>().rfind("zelvo.", 0) == 0) out.push_back(item);
    }
    return out;
  };
  ASSERT_TRUE(events.wait_for([&](const std::vector<json>& items) { return real_estate(items).size() >= 8; }));
  std::this_thread::sleep_for(200ms);
  events.wait_for([](const std::vector<json>&) { return false; }, 100ms);
  auto changes = real_estate(events.items);
  std::vector<std::string> kinds;
  for (const auto& item : changes) {
    kinds.push_back(item["payload"]["type"].get<std::string>() + ":" +
                    item["payload"]["properties"].value("action", ""));
    EXPECT_EQ(fs::path(item["directory"].get<std::string>()), fs::canonical(running->project.path));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"zelvo.listing.changed:created", "zelvo.listing.changed:updated",
                                             "zelvo.listing.changed:deleted", "zelvo.listing.changed:imported",
                                             "zelvo.client.changed:updated", "zelvo.client.changed:interaction",
                                             "zelvo.client.changed:created", "zelvo.client.changed:deleted"}));
}

TEST_F(RealEstate, QueryRunsOnlyReadingStatementsWithinLimits) {
  auto answer = ok("POST", "/zelvo/listings/query",
                   {{"sql", "SELECT code, price FROM listing WHERE price > 0 ORDER BY id LIMIT 3"}});
  EXPECT_EQ(answer["columns"], (json::array({"code", "price"})));
  EXPECT_EQ(answer["rows"].size(), 3u);
  auto many =
      ok("POST", "/zelvo/listings/query",
         {{"sql", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 5000) SELECT x FROM c"}});
  EXPECT_EQ(many["rows"].size(), 1000u);
  EXPECT_TRUE(many["truncated"].get<bool>());

  for (auto refused : {"DELETE FROM listing",
                       "UPDATE listing SET price = 0",
                       "INSERT INTO listing (code) VALUES ('x')",
                       "DROP TABLE listing",
                       "CREATE TABLE x (a)",
                       "PRAGMA journal_mode = DELETE",
                       "PRAGMA writable_schema = 1",
                       "ATTACH DATABASE '/tmp/other.db' AS other",
                       "SELECT 1; DELETE FROM listing",
                       "VACUUM",
                       "BEGIN",
                       "SELECT load_extension('x')",
                       "SELECT randomblob(100000000)",
                       "SELECT fts3_tokenizer('simple')",
                       "SELECT hex(FTS3_TOKENIZER('porter'))",
                       "SELECT rtreenode(2, x'00')",
                       "SELECT sqlite_log(1, 'x')",
                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                       "SELECT x + 1 FROM c) SELECT count(*) FROM c",
                       "",
                       "not sql at all"}) {
    auto result = call("POST", "/zelvo/listings/query", {{"sql", refused}});
    EXPECT_EQ(result.status, 400) << refused << ": " << result.body;
  }
  EXPECT_EQ(call("POST", "/zelvo/listings/query", {{"sql", 5}}).status, 400);
  EXPECT_EQ(call("POST", "/zelvo/listings/query", {{"sql", "SELECT fts3_tokenizer('simple')"}})
                .json_body()["data"]["message"],
            "The function fts3_tokenizer() cannot be used in these queries.");
  EXPECT_EQ(ok("GET", "/zelvo/listings/stats")["total"], 250) << "nothing was changed";
}

// SQLite looks for an interrupt only between steps, and each step of this query is one long call (a
// LIKE as long as the limits allow), a hundred of them in all. The query must still be answered at
// its 1 s limit, and the server must keep answering everyone else meanwhile. The targets are 100 ms
// and 2 s; the bounds asserted leave room for a loaded machine and still catch a server that waits
// for the query.
TEST_F(RealEstate, ASlowQueryEndsAtItsLimitWhileTheServerKeepsAnswering) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const std::string slow =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100) "
      "SELECT count(*) FROM c WHERE printf('%.*c', 200000 - x, 'a') LIKE '%' || printf('%.*c', 990, 'a') || 'b'";
  std::atomic<bool> finished = false;
  HttpResult answer;
  double query_ms = 0;
  std::thread query([&] {
    auto start = Clock::now();
    try {
      answer = call("POST", "/zelvo/listings/query", {{"sql", slow}});
    } catch (const std::exception& error) {  // no answer in time
      answer.body = error.what();
    }
    query_ms = ms(Clock::now() - start);
    finished = true;
  });
  std::vector<double> health;
  while (!finished) {
    auto start = Clock::now();
    auto probe = call("GET", "/global/health");
    health.push_back(ms(Clock::now() - start));
    EXPECT_EQ(probe.status, 200);
  }
  query.join();
  double worst = *std::max_element(health.begin(), health.end());
  std::printf("query answered after %.0f ms; %zu health probes meanwhile, the slowest %.1f ms\n", query_ms,
              health.size(), worst);
  EXPECT_EQ(answer.status, 400) << answer.body;
  EXPECT_NE(answer.body.find("ran longer than 1000 ms"), std::string::npos) << answer.body;
  EXPECT_LT(query_ms, 3000);
  EXPECT_GE(health.size(), 3u) << "the probes overlapped the query";
  EXPECT_LT(worst, 500);
}

// Only queries given up at their deadline and still running fill the pool, and a query's place is
// given back before its caller hears the answer: quick queries from many clients at once all run.
TEST_F(RealEstate, QuickQueriesFromManyClientsAreNeverRefused) {
  std::atomic<int> refused = 0, failed = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto result = call("POST", "/zelvo/listings/query", {{"sql", "SELECT 1"}});
        if (result.status == 503) ++refused;
        else if (result.status != 200) ++failed;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(failed, 0);
}

// "a0b, a1b, ..." up to `times`: expressions SQLite cannot fold into one.
std::string numbered(const std::string& a, const std::string& b, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? ", " : "") + a + std::to_string(i) + b;
  return out;
}

// Each would take hundreds of megabytes to gigabytes (four of each run at once) or keep its thread in
// one call for minutes; each is refused with the limit it reached, or answered at once.
TEST_F(RealEstate, QueriesPastTheirBoundsAreRefusedNamingTheLimit) {
  struct Case {
    std::string sql;
    std::string sentence;  // empty: answered
    std::string or_sentence = "";
  };
  const std::vector<Case> cases = {
      // 200 values of 250 KB made in one row, inside SQLite. Fresh memory comes slowly on a loaded
      // machine, where the time limit may come first (unit_realestate_test shows the memory limit).
      {"SELECT " + numbered("CAST(zeroblob(250000 - ", ") AS TEXT)", 200), "MiB of memory a query may use",
       "ran longer than 1000 ms"},
      // A thousand rows of 100 KB: small inside SQLite, 100 MB as an answer. Made row by row, it too
      // may reach the time limit first on a loaded machine.
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 1000) "
       "SELECT printf('%.*c', 100000, 'a') || x FROM c",
       "MiB an answer may have", "ran longer than 1000 ms"},
      // Single calls that took a minute or more: a LIKE and an instr() over 1 MB, a long LIKE pattern,
      // and a trim() whose characters to remove are as many as the value's.
      {"SELECT hex(zeroblob(500000)) LIKE '%' || hex(zeroblob(10000)) || '1'", "KiB a value may have"},
      {"SELECT instr(hex(zeroblob(500000)), hex(zeroblob(250000)) || '1')", "KiB a value may have"},
      {"SELECT hex(zeroblob(100000)) LIKE '%' || hex(zeroblob(10000)) || '1'", "pattern may be at most 1000 bytes"},
      {"SELECT length(trim(printf('%.*c', 200000, 'a'), printf('%.*c', 199999, 'b') || 'a'))", ""},
      // 15 values of 250,000 control characters: under 4 MiB as bytes, 22.5 MB as sent ("\u0001").
      {"SELECT " + numbered("replace(hex(zeroblob(125000 - ", ")), '0', char(1))", 15), "MiB an answer may have"},
  };
  // A case whose four queries were given up at their deadline (a loaded machine may reach the time
  // limit first) fills the pool until they have stopped; the next case starts on a free pool.
  auto wait_for_a_free_pool = [&](std::chrono::seconds bound) {
    int status = 503;
    for (auto until = std::chrono::steady_clock::now() + bound;
         status == 503 && std::chrono::steady_clock::now() < until;)
      status = call("POST", "/zelvo/listings/query", {{"sql", "SELECT 1"}}).status;
    return status;
  };
  for (const auto& c : cases) {
    ASSERT_EQ(wait_for_a_free_pool(60s), 200) << "the pool never came free before " << c.sql.substr(0, 80);
    std::vector<HttpResult> answers(4);
    std::vector<std::thread> callers;
    for (auto& answer : answers)
      callers.emplace_back([&] { answer = call("POST", "/zelvo/listings/query", {{"sql", c.sql}}); });
    for (auto& caller : callers) caller.join();
    for (const auto& answer : answers) {
      if (c.sentence.empty()) {
        EXPECT_EQ(answer.status, 200) << c.sql.substr(0, 80) << ": " << answer.body;
      } else {
        EXPECT_EQ(answer.status, 400) << c.sql.substr(0, 80);
        bool named = answer.body.find(c.sentence) != std::string::npos ||
                     (!c.or_sentence.empty() && answer.body.find(c.or_sentence) != std::string::npos);
        EXPECT_TRUE(named) << c.sql.substr(0, 80) << ": " << answer.body;
      }
    }
  }
  EXPECT_EQ(ok("POST", "/zelvo/listings/query",
               {{"sql", "SELECT trim('xxhixy', 'xy'), ltrim('ễễa', 'ễ'), rtrim('aé', 'é'), trim(NULL, 'a')"}})["rows"],
            json::parse(R"([["hi", "a", "a", null]])"));
  // Nothing given up is left running for long: the next query is taken within seconds.
  EXPECT_EQ(wait_for_a_free_pool(5s), 200);
  auto peak = peak_resident_bytes(running->server->pid);
  std::printf("zelvo-cli peak memory: %.0f MiB\n", static_cast<double>(peak) / (1 << 20));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, std::int64_t{1} << 30);
}

// A query answered at its deadline stops soon after, whatever call it is in: one row that calls LIKE,
// GLOB, instr() or replace() many times, each call as long as the limits allow, once kept its thread
// for minutes after its answer, and a printf() that repeats one character two billion times for
// seconds.
TEST_F(RealEstate, AQueryGivenUpLeavesNoThreadBehind) {
  // One row of values made once, as long as the limits allow (a row is a value too): each call reads
  // them from the row.
  auto repeated = [](const std::string& expression, int times = 600) {
    std::string columns;
    for (int i = 0; i < times; ++i) columns += (i ? ", " : "") + expression;
    return "WITH v AS MATERIALIZED (SELECT replace(hex(zeroblob(90000)), '0', 'a') AS a, "
           "'%' || replace(hex(zeroblob(499)), '0', 'a') || 'b' AS p, "
           "'*' || replace(hex(zeroblob(499)), '0', 'a') || 'b' AS g, "
           "replace(hex(zeroblob(30000)), '0', 'a') || 'b' AS h) SELECT " +
           columns + " FROM v";
  };
  struct Case {
    std::string sql, sentence;  // no sentence: answered
  };
  const std::vector<Case> cases = {
      {repeated("a LIKE p"), "ran longer than 1000 ms"},
      {repeated("a GLOB g"), "ran longer than 1000 ms"},
      // Each of these calls took a second or more; each takes in proportion to its values now. (Fewer
      // of them: SQLite keeps every replace() answer of a row until the row ends.)
      {repeated("instr(a, h)", 100), ""},
      {repeated("length(replace(a, h, 'x'))", 30), ""},
      {"SELECT printf('%.*c', 2000000000, 'x')", "may be at most 262144 here"},
      {"SELECT format('%2000000000d', 1)", "may be at most 262144 here"},
  };
  const auto pid = running->server->pid;
  for (const auto& c : cases) {
    const auto what = c.sql.substr(c.sql.rfind("SELECT"), 60);
    const auto before = thread_count(pid);
    ASSERT_GT(before, 0);
    auto answer = call("POST", "/zelvo/listings/query", {{"sql", c.sql}});
    EXPECT_EQ(answer.status, c.sentence.empty() ? 200 : 400) << what << ": " << answer.body;
    EXPECT_NE(answer.body.find(c.sentence), std::string::npos) << what << ": " << answer.body;
    // Its thread ends within seconds; the bound leaves room for a loaded machine.
    auto left = thread_count(pid);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         left > before && std::chrono::steady_clock::now() < until;)
      left = thread_count(pid);
    EXPECT_LE(left, before) << "the query's thread still runs: " << what;
  }
  EXPECT_EQ(ok("POST", "/zelvo/listings/query",
               {{"sql",
                 "SELECT 'abc' LIKE 'A_C', 'a%c' LIKE 'a!%c' ESCAPE '!', 'abc' GLOB 'a[b-c]c', "
                 "printf('%5.2f|%-3s|%d', 3.14159, 'x', 42)"}})["rows"],
            json::parse(R"([[1, 1, 1, " 3.14|x  |42"]])"));
}

TEST_F(RealEstate, ImportReadsOnlyFromTheImportFolder) {
  fs::create_directories(import_dir());
  std::ofstream(import_dir() + "/new.csv") << "code,price,address\nI-1,1500000000,\"3 Lê Lợi, Quận 1\"\n";
  std::ofstream(running->project.path + "/outside.csv") << "code,price\nX-1,1\n";
  auto summary = ok("POST", "/zelvo/listings/import", {{"path", "new.csv"}});
  EXPECT_EQ(summary["created"], 1);
  EXPECT_EQ(codes("search=I-1"), (std::vector<std::string>{"I-1"}));
  for (auto path :
       {running->project.path + "/outside.csv", std::string("../../outside.csv"), std::string("/etc/passwd")}) {
    auto result = call("POST", "/zelvo/listings/import", {{"path", path}});
    EXPECT_EQ(result.status, 403) << path << ": " << result.body;
  }
  EXPECT_EQ(call("POST", "/zelvo/listings/import", {{"path", "missing.csv"}}).status, 404);
  EXPECT_EQ(call("POST", "/zelvo/listings/import", json::object()).status, 400);
  EXPECT_EQ(ok("GET", "/zelvo/listings/stats")["total"], 251) << "only the file inside was read";
}

TEST_F(RealEstate, MatchesPairListingsWithCustomersBothWays) {
  auto client = ok("POST", "/zelvo/clients",
                   {{"name", "Trần Minh Khoa"},
                    {"status", "active"},
                    {"tags",
                     {{"category", "buy"},
                      {"budget", {{"min", 2'000'000'000}, {"max", 4'000'000'000}}},
                      {"property_types", {"house"}},
                      {"districts", {"Quận 7"}}}}});
  auto listing = ok("POST", "/zelvo/listings",
                    {{"code", "M-1"},
                     {"price", 3'500'000'000},
                     {"tags", {{"category", "sale"}, {"property_type", "house"}, {"district", "Quận 7"}}}});
  auto for_listing = ok("GET", "/zelvo/listings/" + std::to_string(listing["id"].get<int>()) + "/matches")["data"];
  auto found = std::find_if(for_listing.begin(), for_listing.end(),
                            [&](const json& m) { return m["client"]["id"] == client["id"]; });
  ASSERT_NE(found, for_listing.end());
  EXPECT_GE((*found)["score"].get<int>(), 80);
  auto for_client = ok("GET", "/zelvo/clients/" + std::to_string(client["id"].get<int>()) + "/matches")["data"];
  ASSERT_FALSE(for_client.empty());
  EXPECT_EQ(for_client[0]["listing"]["code"], "M-1");
  for (std::size_t i = 1; i < for_client.size(); ++i) EXPECT_LE(for_client[i]["score"], for_client[i - 1]["score"]);
  EXPECT_EQ(call("GET", "/zelvo/clients/999999/matches").status, 404);
  EXPECT_TRUE(ok("GET", "/zelvo/clients/hot")["data"].is_array());
}

TEST_F(RealEstate, DataIsIntactAfterAKillDuringAWrite) {
  auto id = std::to_string(ok("GET", "/zelvo/listings?limit=1")["data"][0]["id"].get<int>());
  ok("PUT", "/zelvo/listings/" + id, {{"price", 7'777'000'000}});
  json big = json::array();
  for (int i = 0; i < 30000; ++i)
    big.push_back(
        {{"code", "K-" + std::to_string(i)}, {"price", i}, {"tags", {{"address", "Số " + std::to_string(i)}}}});
  auto body = json{{"content", big.dump()}, {"filename", "big.json"}};
  auto port = running->port();
  std::thread writer([port, body] {
    try {
      test::call(port, "POST", "/zelvo/listings/import-content", body);
    } catch (const std::exception&) {
      // the connection dies with the server
    }
  });
  std::this_thread::sleep_for(400ms);
  running->server->signal(SIGKILL);
  running->server->wait_exit();
  writer.join();

  std::string db_file;
  for (const auto& entry : fs::directory_iterator(running->state.path + "/zelvo/realestate")) {
    if (entry.path().extension() == ".db") db_file = entry.path();
  }
  running->server = std::make_unique<ServerProcess>(running->state.path, running->project.path);
  ASSERT_TRUE(running->server->wait_listening());
  auto total = ok("GET", "/zelvo/listings/stats")["total"].get<int>();
  EXPECT_TRUE(total == 250 || total == 30250) << "the import is whole or absent, not " << total;
  EXPECT_EQ(ok("GET", "/zelvo/listings/" + id)["price"], 7'777'000'000) << "a write that was answered survives";
  EXPECT_EQ(ok("GET", "/zelvo/listings?search=quan%207")["total"].get<int>(),
            ok("GET", "/zelvo/listings?district=quan%207")["total"].get<int>());

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

}  // namespace
}  // namespace zelvo::test
