/*
 * Checks which store paths are accepted and how a StoreCollection keeps its values in memory and
 * on disk. Tests that touch files get their own temporary folder, and most give the collection a
 * delay of one hour, so that no autosave interferes; the autosave test uses 20 ms instead. load()
 * returns the id that the other calls take, while peek() and find() go by path. What was saved is
 * checked by reading the file or by opening a second collection on the same folder.
 */
#include "services/store_engine.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "test_folder.hpp"

namespace weft::services {
namespace {

using Json = StoreCollection::Json;
using namespace std::chrono_literals;

TEST(StorePath, RefusesPathsThatLeaveTheFolder) {
  // Paths are judged by where they end up: in "a/../../b" the first ".." cancels "a" and the
  // second leaves the folder. "a/..", "a/" and "." stay inside but name no file, so they are
  // refused too.
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"settings.dat", true},    {"nested/auth.dat", true}, {"./a.dat", true}, {"", false},   {"/etc/passwd", false},
      {"../outside.dat", false}, {"a/../../b", false},      {"a/..", false},   {"a/", false}, {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_store_path(c.path).ok(), c.allowed) << c.path;
  EXPECT_NE(check_store_path("../x").error().message.find("not allowed"), std::string::npos);
}

TEST(StoreCollection, ValuesSurviveExitAndFilesArePrivate) {
  test::TempFolder dir;
  {
    StoreCollection stores(dir.path(), 1h);  // no autosave: the exit save must write it
    auto rid = stores.load("auth.dat").value();
    ASSERT_TRUE(stores.set(rid, "token", "secret").ok());
    ASSERT_TRUE(stores.set(rid, "n", 2).ok());
    ASSERT_TRUE(stores.set(rid, "gone", true).ok());
    EXPECT_TRUE(stores.erase(rid, "gone").value());
    // Erasing a key that is not there succeeds and reports false; it is not an error.
    EXPECT_FALSE(stores.erase(rid, "gone").value());
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "auth.dat").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "auth.dat") << "temporary file left behind";

  // Opened only after the first collection's scope has ended, so it sees what that one saved on
  // destruction.
  StoreCollection again(dir.path());
  auto rid = again.load("auth.dat").value();
  // The second half of the pair tells whether the key exists, which sets a missing key apart from
  // a stored null.
  EXPECT_EQ(again.get(rid, "token").value(), (std::pair<Json, bool>{"secret", true}));
  EXPECT_EQ(again.keys(rid).value(), (std::vector<std::string>{"token", "n"})) << "insertion order kept";
  EXPECT_EQ(again.get(rid, "missing").value().second, false);
}

TEST(StoreCollection, PeekSeesUnsavedChangesElseTheFile) {
  test::TempFolder dir;
  dir.write("s.dat", R"({"server":{"list":["a"]}})");
  dir.write("bad.dat", "{not json");
  StoreCollection stores(dir.path(), 1h);
  EXPECT_EQ(stores.peek("s.dat", "server"), (Json{{"list", {"a"}}})) << "not loaded yet: from the file";
  auto rid = stores.load("s.dat").value();
  stores.set(rid, "server", Json{{"list", {"b"}}});
  EXPECT_EQ(stores.peek("s.dat", "server"), (Json{{"list", {"b"}}})) << "loaded: the unsaved value";
  stores.erase(rid, "server");
  // A loaded store answers alone: peek() does not fall back to the file when the key is gone from
  // memory.
  EXPECT_EQ(stores.peek("s.dat", "server"), std::nullopt) << "erased in memory, still in the file";
  // A missing file, a damaged one and a refused path all give no value here, whereas load()
  // reports an error for the last two.
  for (const char* path : {"missing.dat", "bad.dat", "../s.dat"})
    EXPECT_EQ(StoreCollection::peek_file(dir.path(), path, "server"), std::nullopt) << path;
}

TEST(StoreCollection, AutosavesShortlyAfterAChange) {
  test::TempFolder dir;
  StoreCollection stores(dir.path(), 20ms);
  // The folder "a" does not exist yet, so saving has to create it.
  auto rid = stores.load("a/b.dat").value();
  stores.set(rid, "k", Json::array({1, 2}));
  // Waits up to 200 times 10 ms, about 2 s, and stops at the first content seen. The file is read
  // again below, so a save has to appear whole to be parsed.
  for (int i = 0; i < 200 && dir.read("a/b.dat").empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Json::parse(dir.read("a/b.dat")), (Json{{"k", {1, 2}}}));
}

TEST(StoreCollection, SamePathSameStoreAndDefaults) {
  test::TempFolder dir;
  StoreCollection stores(dir.path(), 1h);
  Json defaults{{"theme", "dark"}};
  auto rid = stores.load("s.dat", defaults).value();
  EXPECT_EQ(stores.load("./s.dat").value(), rid);
  EXPECT_EQ(stores.find("s.dat"), rid);
  EXPECT_EQ(stores.find("other.dat"), std::nullopt);
  EXPECT_EQ(stores.length(rid).value(), 1u);
  // clear() drops the default entry as well; only reset() brings it back.
  stores.clear(rid);
  EXPECT_EQ(stores.length(rid).value(), 0u);
  stores.reset(rid);
  EXPECT_EQ(stores.entries(rid).value(), (std::vector<std::pair<std::string, Json>>{{"theme", "dark"}}));
  stores.set(rid, "theme", "light");
  stores.reload(rid);  // nothing saved yet: back to the defaults the missing file implies
  EXPECT_EQ(stores.values(rid).value(), (std::vector<Json>{"dark"}));
}

TEST(StoreCollection, ErrorsSayWhatToDo) {
  test::TempFolder dir;
  dir.write("broken.dat", "{not json");
  StoreCollection stores(dir.path(), 1h);
  auto broken = stores.load("broken.dat");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("damaged"), std::string::npos);
  EXPECT_FALSE(stores.load("../escape.dat").ok());
  // No load has succeeded in this test, so 99 is the id of no store.
  EXPECT_FALSE(stores.get(99, "k").ok());
  EXPECT_NE(stores.set(99, "k", 1).error().message.find("load the store again"), std::string::npos);
}

}  // namespace
}  // namespace weft::services
