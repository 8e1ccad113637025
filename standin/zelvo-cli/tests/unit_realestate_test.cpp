/*
 * Checks the real-estate code from text folding and tag merging up to queries on a live database.
 * The early tests call plain functions on values in memory; the later ones give each case its own
 * temporary folder and open a database file there. RealEstateDb fills a new file with the seed
 * set, so the counts of 250 listings and 60 clients checked on the seed functions return as
 * expected ids and row counts further down. Failures are expected as ApiError, whose status tells
 * a bad request (400), a forbidden path (403) and a full query pool (503) apart.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "http_types.hpp"
#include "realestate_catalog.hpp"
#include "realestate_db.hpp"
#include "realestate_import.hpp"
#include "realestate_merge.hpp"
#include "realestate_query.hpp"
#include "realestate_seed.hpp"
#include "sqlite_memory.hpp"
#include "test_client.hpp"
#include "text_fold.hpp"

namespace zelvo::realestate {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Folding lowers case, strips tone and vowel marks and turns đ into d, so text typed without marks
// finds text stored with them. The query builders fold too, then quote each word, so nothing typed
// can act as a search operator.
TEST(TextFold, FoldsVietnameseAsPeopleTypeIt) {
  struct Case {
    std::string in, out;
  };
  // The decomposed case spells ậ as a plain a followed by two combining marks, which must vanish
  // just as the single precomposed letter does. The lone FF byte is no valid UTF-8 and becomes the
  // three-byte replacement character, so the result is still valid text.
  for (const auto& c : std::vector<Case>{{"Quận 7", "quan 7"},
                                         {"ĐƯỜNG Nguyễn Hữu Thọ", "duong nguyen huu tho"},
                                         {"Thảo Điền", "thao dien"},
                                         {"Qua\xCC\xA3\xCC\x82n", "quan"},  // decomposed marks
                                         {"abc\xFF", "abc\xEF\xBF\xBD"}}) {
    EXPECT_EQ(text::fold(c.in), c.out) << c.in;
  }
  // A star makes a word match as a prefix. The 7 gets none here, so a search for district 7 does
  // not also bring up 70 or 75. The typed OR, star and quotation marks lose their meaning: OR
  // comes out as the ordinary word "or".
  EXPECT_EQ(text::all_words_query("  Quận 7, \"Phú\" Mỹ* OR x"), R"("quan"* "7" "phu"* "my"* "or"* "x"*)");
  // The plus asks for the words next to each other and in this order. Unlike in the all-words
  // form, the number takes a star here as well.
  EXPECT_EQ(text::phrase_query("Quận 7"), R"("quan"* + "7"*)");
  // Input without a single word gives an empty string, not a query with empty quotes in it.
  EXPECT_EQ(text::phrase_query("!!! ---"), "");
}

// A merge has three rules: a managed key takes the sent value or disappears when it was not sent,
// an unmanaged stored key stays, and a sent key that is not managed is added.
TEST(MergeTags, ReplacesOnlyWhatTheEditorManages) {
  // An empty field list means the editor owns the whole value. With fields named, as for budget,
  // it owns just those inside the object and must leave the others alone.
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
  // The rule applied one level down: min is replaced by 3, max was not sent and goes, and notes
  // stays because it is not among the managed fields.
  EXPECT_EQ(merged["budget"], (json{{"min", 3}, {"notes", "vay 30%"}}));
  EXPECT_EQ(merged["extra"], "x");
  // Once min is removed nothing is left in budget, so the key itself goes and no empty object is
  // stored.
  EXPECT_FALSE(merge_tags(json{{"budget", {{"min", 1}}}}, json::object(), managed).contains("budget"));
  // An explicit null removes a key even when the editor does not manage it; leaving x out would
  // have kept it.
  EXPECT_FALSE(merge_tags(json{{"x", 1}}, json{{"x", nullptr}}, managed).contains("x"));
}

// The keys found here are what merge_tags may delete when an editor leaves them out. A hidden or
// read-only tag in the list would therefore be wiped by a save from an editor that never showed
// it.
TEST(Catalog, ListingEditorKeysLeaveOutHiddenAndReadOnlyTags) {
  std::vector<json> defs;
  // Each definition passes through its text form to become a plain json value, the type
  // listing_editor_keys is given.
  for (const auto& d : listing_tag_catalog()) defs.push_back(json::parse(d.dump()));
  auto keys = listing_editor_keys(defs);
  std::set<std::string> names;
  for (const auto& k : keys) names.insert(k.key);
  EXPECT_TRUE(names.count("lat") && names.count("area") && names.count("notes"));
  EXPECT_FALSE(names.count("internal_score")) << "hidden";
  EXPECT_FALSE(names.count("view_count")) << "not editable";
  auto negotiation =
      std::find_if(keys.begin(), keys.end(), [](const ManagedKey& k) { return k.key == "price_negotiation"; });
  // Must be an ASSERT: the next statement dereferences the iterator, which would be undefined at
  // the end of the list.
  ASSERT_NE(negotiation, keys.end());
  // Compared as sets, so the order of the fields in the schema does not matter.
  EXPECT_EQ(std::set<std::string>(negotiation->fields.begin(), negotiation->fields.end()),
            (std::set<std::string>{"price", "confidence", "notes"}))
      << "an object with a schema owns only its fields";
}

// The time is passed in as fixed milliseconds, not read from the clock. Clients are made from the
// listings, so the listings have to come first.
TEST(Seed, IsARealisticSetCoveringWhatTheViewsShow) {
  auto listings = seed_listings(1'700'000'000'000);
  auto clients = seed_clients(1'700'000'000'000, listings);
  EXPECT_EQ(listings.size(), 250u);
  EXPECT_EQ(clients.size(), 60u);
  std::set<std::string> codes, districts, types;
  int without_coordinates = 0, invalid_coordinates = 0, with_activity = 0, legacy_sides = 0;
  for (const auto& l : listings) {
    // dump() throws on a string that is not valid UTF-8, so serialising the whole record checks
    // all its text at once.
    EXPECT_NO_THROW((void)l.record.dump()) << "valid UTF-8";
    const auto& tags = l.record["tags"];
    codes.insert(l.record["code"].get<std::string>());
    districts.insert(tags["district"].get<std::string>());
    types.insert(tags["property_type"].get<std::string>());
    EXPECT_EQ(l.record["price"].get<std::int64_t>() % 500'000, 0) << "whole VND in quoted steps";
    // Missing and impossible coordinates are counted apart, because a view has to cope with both.
    // A latitude of 0 or beyond 90 degrees counts as impossible.
    if (!tags.contains("lat")) {
      ++without_coordinates;
    } else if (std::fabs(tags["lat"].get<double>()) > 90 || tags["lat"] == 0 || tags["lat"].get<double>() > 100) {
      ++invalid_coordinates;
    }
    if (tags.contains("interactions")) ++with_activity;
    if (tags.contains("frontage")) ++legacy_sides;
  }
  // Equal sizes mean that no code occurs twice: a repeated one would make the set smaller than the
  // list.
  EXPECT_EQ(codes.size(), listings.size());
  EXPECT_GE(districts.size(), 12u);
  EXPECT_EQ(types.size(), 7u);
  EXPECT_GT(without_coordinates, 5);
  EXPECT_GT(invalid_coordinates, 3);
  EXPECT_GT(with_activity, 20);
  EXPECT_GT(legacy_sides, 5);
  for (const auto& c : clients) EXPECT_NO_THROW((void)c.record.dump());
}

// Both formats end in the same shape: code and price at the top, the descriptive columns under
// tags.
TEST(Import, ReadsJsonAndCsvIntoListings) {
  // The price is above what 32 bits hold, so it also shows that amounts are kept as 64-bit
  // integers. Ward and address stand beside the price and must be moved into tags, next to the
  // area already there.
  auto doc = parse_import(
      R"([{"code": "A-1", "price": 2500000000, "ward": "Tân Phong", "address": "1 Lê Lợi", "tags": {"area": 50}}])",
      "x.json");
  ASSERT_EQ(doc.listings.size(), 1u);
  EXPECT_EQ(doc.listings[0]["tags"], (json{{"area", 50}, {"ward", "Tân Phong"}, {"address", "1 Lê Lợi"}}));
  EXPECT_FALSE(doc.catalog);

  // One small file with the habits of spreadsheet exports: a byte order mark, which must not
  // become part of the first column name, CRLF and bare LF line ends, a comma and doubled quotes
  // inside quoted cells, a blank last line that is no listing, and an extension in capitals.
  auto csv = parse_import(
      "\xEF\xBB\xBF"
      "code,price,address,area,notes\r\nB-1,\"3000000000\",\"12 Nguyễn Huệ, Quận 1\",80.5,\"nói \"\"ok\"\"\"\n\n",
      "a.CSV");
  ASSERT_EQ(csv.listings.size(), 1u);
  // The cell was quoted, yet the price is a number: quotes in CSV only delimit a cell and say
  // nothing of its type.
  EXPECT_EQ(csv.listings[0]["price"], 3000000000);
  EXPECT_EQ(csv.listings[0]["tags"]["address"], "12 Nguyễn Huệ, Quận 1");
  EXPECT_EQ(csv.listings[0]["tags"]["area"], 80.5);
  EXPECT_EQ(csv.listings[0]["tags"]["notes"], "nói \"ok\"");

  // With an empty file name the content is still read as JSON.
  auto with_catalog = parse_import(
      R"({"listings": [], "tags": [{"key": "z", "type": "string", "name": "Z"}, {"key": "a", "type": "number"}]})", "");
  ASSERT_TRUE(with_catalog.catalog);
  EXPECT_EQ((*with_catalog.catalog)[0]["key"], "z") << "definitions keep their order";
}

// Each input must end in an ApiError with status 400 and some text. Any other exception type is
// not caught here and fails the test.
TEST(Import, HostileContentIsRefusedWithAReason) {
  // Some cases differ from accepted input in one point. "[]" is fine as JSON but not under the
  // name a.xlsx; a price of "5" in quotes is refused in JSON, where strings and numbers are
  // distinct, though a quoted CSV price is read. C3 28 is broken UTF-8, as C3 needs a continuation
  // byte after it, and the row A,1,2,3 has more cells than the header has columns.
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

// A file may be named relative to the import folder or by an absolute path within it. Whatever
// leads elsewhere must give 403.
TEST(Import, PathsStayInsideTheImportFolder) {
  test::TempDir temp;
  auto dir = temp.path + "/import";
  fs::create_directories(dir + "/sub");
  std::ofstream(dir + "/sub/ok.json") << "[]";
  std::ofstream(temp.path + "/secret.json") << "[]";
  // Both links lie inside the folder but lead to a file outside it. Resolving the path exposes the
  // symbolic link; a hard link has no target to resolve and its path looks entirely local, so a
  // check on paths alone would let it through.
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
  // A missing file, a folder and an empty name are refused as well, but here only the error type
  // is fixed, not the status.
  EXPECT_THROW(read_import_file(dir, "missing.json"), ApiError);
  EXPECT_THROW(read_import_file(dir, "sub"), ApiError);
  EXPECT_THROW(read_import_file(dir, ""), ApiError);
}

// A file as made before ids were AUTOINCREMENT: plain INTEGER PRIMARY KEY tables, a gap in the ids.
void write_file_of_the_old_kind(const std::string& path) {
  sqlite3* db = nullptr;
  // A failed ASSERT leaves only this helper; the calling test goes on and then fails on its own
  // checks.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The listing ids are 1, 2 and 7 and the client ids 1 and 3, so a new id must follow the highest
  // one and not the number of rows. The test expects exactly these rows after opening, with no
  // seed listings added.
  const char* sql = R"sql(
    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    INSERT INTO meta VALUES ('seeded', '2025-01-01T00:00:00.000Z');
    CREATE TABLE listing (
      id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, price INTEGER NOT NULL, status TEXT NOT NULL,
      tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL,
      category TEXT, property_type TEXT, district_key TEXT, ward_key TEXT, location_type TEXT, legal_status TEXT,
      area REAL, bedrooms REAL);
    INSERT INTO listing (id, code, price, status, tags, created_ms, updated_ms)
      VALUES (1, 'OLD-1', 1, 'active', '{}', 1, 1), (2, 'OLD-2', 2, 'active', '{}', 1, 1),
             (7, 'OLD-7', 7, 'sold', '{"area":70}', 1, 1);
    CREATE TABLE client (
      id INTEGER PRIMARY KEY, name TEXT NOT NULL, phone TEXT, status TEXT NOT NULL, readiness TEXT NOT NULL,
      tags TEXT NOT NULL, created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL,
      name_key TEXT, phone_digits TEXT, source_channel TEXT, budget_min INTEGER, budget_max INTEGER, category TEXT);
    INSERT INTO client (id, name, status, readiness, tags, created_ms, updated_ms)
      VALUES (1, 'An', 'new', 'cold', '{}', 1, 1), (3, 'Bình', 'active', 'hot', '{}', 1, 1);
  )sql";
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// With a plain INTEGER PRIMARY KEY, SQLite takes the highest id present plus one, so deleting the
// newest row frees its id for the next. Anything still holding the old id would then point at a
// different record.
TEST(RealEstateIds, AreNeverGivenAgainAfterADeleteOnANewOrAnOldFile) {
  struct Case {
    const char* file;
    bool old_kind;
    std::int64_t newest_listing, newest_client;  // the highest ids the file holds
  };
  for (const auto& c : {Case{"new.db", false, 250, 60}, Case{"old.db", true, 7, 3}}) {
    SCOPED_TRACE(c.file);
    test::TempDir temp;
    auto path = temp.path + "/" + c.file;
    if (c.old_kind) write_file_of_the_old_kind(path);
    for (int opening = 0; opening < 2; ++opening) {  // the second opening finds the file already moved on
      // The database is closed at the end of each pass, so the second pass reads what the first
      // left on disk.
      RealEstateDb db(path, 1'700'000'000'000);
      if (c.old_kind) {
        // Each pass creates two listings and deletes one, so the total grows by one: 3 at the
        // first opening, 4 at the second.
        EXPECT_EQ(db.listings({})["total"], 3 + opening) << "every row is kept";
        EXPECT_EQ((*db.listing(7))["code"], "OLD-7");
        EXPECT_EQ((*db.listing(7))["tags"]["area"], 70);
        EXPECT_EQ((*db.client(3))["name"], "Bình");
      }
      // Each pass uses up two ids although one row remains. For the old file the first pass hands
      // out 8, deletes it and hands out 9; the second has base 2 and expects 7 + 1 + 2 = 10, then
      // 11.
      auto base = 2 * opening;
      auto first = db.create_listing({{"code", "N-" + std::to_string(base)}}, 1)["id"].get<std::int64_t>();
      EXPECT_EQ(first, c.newest_listing + 1 + base);
      EXPECT_TRUE(db.delete_listing(first));
      auto second = db.create_listing({{"code", "N-" + std::to_string(base + 1)}}, 1)["id"].get<std::int64_t>();
      EXPECT_EQ(second, first + 1) << "the deleted newest id is not given again";

      // Clients are numbered on their own but by the same rule: 61 and 62 in the new file, then 63
      // and 64.
      auto client = db.create_client({{"name", "Chi"}}, 1)["id"].get<std::int64_t>();
      EXPECT_EQ(client, c.newest_client + 1 + base);
      EXPECT_TRUE(db.delete_client(client));
      EXPECT_EQ(db.create_client({{"name", "Dung"}}, 1)["id"].get<std::int64_t>(), client + 1);
    }
  }
}

// Before any test opens a database, as zelvo-cli's main does.
const bool budgets_installed = sql::install_thread_budgets();

// A query is bounded in SQLite's memory on its own thread, and told which limit it reached; the
// deadline is far, so only the memory limit can end it.
TEST(ReadOnlyQuery, StopsAtItsMemoryLimitWithASentence) {
  // The constant was set during static initialisation, before this test began. Without the budgets
  // the memory limit could not be what ends the query, so going on would be pointless.
  ASSERT_TRUE(budgets_installed);
  test::TempDir temp;
  RealEstateDb db(temp.path + "/data.db", 1);
  std::string sql = "SELECT ";
  // The 200 columns add up to nearly 50 million bytes in a single row, about three times the 16
  // MiB allowed, while no one value is longer than 250000 bytes. Subtracting i makes every
  // expression different from the others.
  for (int i = 0; i < 200; ++i)
    sql += (i ? ", CAST(zeroblob(250000 - " : "CAST(zeroblob(250000 - ") + std::to_string(i) + ") AS TEXT)";
  try {
    run_read_only_query(db.path(), sql, {30s});
    ADD_FAILURE() << "answered";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 400);
    EXPECT_NE(std::string(error.what()).find("16 MiB of memory a query may use"), std::string::npos) << error.what();
  }
  // The failed query must not use up the budget of later ones. The 250 are the seed listings.
  EXPECT_EQ(run_read_only_query(db.path(), "SELECT count(*) FROM listing")["rows"][0][0], 250) << "others go on";
}

// Each row carries a little over 100000 characters, so 4 MiB is passed after some 42 of the 1000
// rows. The limit must therefore act while rows are being collected, long before the roughly 100
// MB are complete.
TEST(ReadOnlyQuery, StopsAtItsAnswerLimitWithASentence) {
  test::TempDir temp;
  RealEstateDb db(temp.path + "/data.db", 1);
  try {
    // A time limit no loaded machine reaches first: the contract test may see either limit.
    run_read_only_query(db.path(),
                        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 1000) "
                        "SELECT printf('%.*c', 100000, 'a') || x FROM c",
                        {30s});
    ADD_FAILURE() << "answered";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 400);
    EXPECT_NE(std::string(error.what()).find("4 MiB an answer may have"), std::string::npos) << error.what();
  }
}

// A query given up at its deadline keeps its place until its thread ends: four such fill the pool, and
// the next query is refused only while they still run.
TEST(ReadOnlyQuery, OnlyQueriesGivenUpAndStillRunningFillThePool) {
  test::TempDir temp;
  auto path = temp.path + "/data.db";
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  // The writer's lock holds each query inside SQLite (for up to its 2 s busy wait), past its deadline.
  ASSERT_EQ(
      sqlite3_exec(writer, "CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Reduces a query to one number: 200 when it answered, otherwise the status of its error.
  auto status_of = [&](const std::string& sql, std::chrono::milliseconds time) {
    try {
      run_read_only_query(path, sql, {time});
      return 200;
    } catch (const ApiError& error) {
      return error.status;
    }
  };
  // Four deadlines of 20 ms take about 80 ms together, far less than the 2 s busy wait, so the
  // first query is still stuck on the lock when the fourth is given up.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status_of("SELECT count(*) FROM t", 20ms), 400);
  // This query reads no table and has ample time, so the writer's lock is not what stops it. The
  // 503 comes from the full pool.
  EXPECT_EQ(status_of("SELECT 1", 1000ms), 503);
  // The commit releases the lock, which lets the waiting queries finish and their threads end.
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  // Once they end, their places are free again.
  int status = 503;
  // Tries again only while the answer is 503; any other status ends the loop at once and is judged
  // below. The 10 s cap keeps a pool that never frees its places from hanging the test.
  for (auto until = std::chrono::steady_clock::now() + 10s; status == 503 && std::chrono::steady_clock::now() < until;)
    status = status_of("SELECT count(*) FROM t", 1000ms);
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace zelvo::realestate
