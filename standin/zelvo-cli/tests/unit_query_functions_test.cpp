// Our own like(), glob(), instr(), replace() and printf() for callers' queries give SQLite's own answers: each case
// runs on a connection with SQLite's functions and on one with ours.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "bounded_printf.hpp"
#include "linear_find.hpp"
#include "stoppable_like.hpp"

namespace zelvo::sql {
namespace {

class Connection {
 public:
  Connection() { sqlite3_open(":memory:", &db_); }
  ~Connection() { sqlite3_close(db_); }
  sqlite3* get() { return db_; }
  // The first column of the only row as text ("NULL" for null), or "error: " and SQLite's message.
  std::string answer(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(db_);
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      auto text = sqlite3_column_text(stmt, 0);
      out = text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, 0)) : "NULL";
    } else {
      out = std::string("error: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(QueryFunctions, AnswerAsSqlitesOwn) {
  std::atomic<bool> stop = false;
  Connection sqlite, ours;
  use_stoppable_like(ours.get(), stop);
  use_bounded_printf(ours.get(), 262144);
  use_linear_find(ours.get());
  const std::vector<std::string> expressions = {
      // LIKE: case folds for ASCII only, "_" one character, "%" any run, ESCAPE.
      "'Hello' LIKE 'h%O'",
      "'Hello' LIKE 'h_llo'",
      "'Héllo' LIKE 'h_llo'",
      "'ÀB' LIKE 'àb'",
      "'àb' LIKE 'àB'",
      "'' LIKE ''",
      "'' LIKE '%'",
      "'a' LIKE ''",
      "'abc' LIKE '%%c'",
      "'abc' LIKE '%_%_%_%'",
      "'ab' LIKE '%_%_%_%'",
      "'a%c' LIKE 'a!%c' ESCAPE '!'",
      "'abc' LIKE 'a!%c' ESCAPE '!'",
      "'a_c' LIKE 'a!_c' ESCAPE '!'",
      "'a!' LIKE 'a!' ESCAPE '!'",
      "'a%b' LIKE 'a%%b' ESCAPE '%'",
      "'axb' LIKE 'a%%b' ESCAPE '%'",
      "'a_b' LIKE 'a__b' ESCAPE '_'",
      "'aXb' LIKE 'a__b' ESCAPE '_'",
      "'abc' LIKE 'abc' ESCAPE ''",
      "'abc' LIKE 'abc' ESCAPE 'xy'",
      "'abc' LIKE 'abc' ESCAPE NULL",
      "NULL LIKE 'a'",
      "'a' LIKE NULL",
      "12 LIKE '1%'",
      "'a' NOT LIKE 'b'",
      "x'610062' LIKE 'a'",
      "CAST(x'610062' AS TEXT) LIKE 'a'",
      "CAST(x'C328' AS TEXT) LIKE '__'",
      "CAST(x'FF' AS TEXT) LIKE CAST(x'FE' AS TEXT)",
      "'aaaaaaaaab' LIKE '%a%a%b'",
      // GLOB: case sensitive, sets, ranges, "^", a "]" first, an unclosed set.
      "'abc' GLOB 'a*'",
      "'abc' GLOB 'A*'",
      "'abc' GLOB 'a?c'",
      "'abc' GLOB '*[b]*'",
      "'abc' GLOB 'a[^b]c'",
      "'a]c' GLOB 'a[]]c'",
      "'a-c' GLOB 'a[a-]c'",
      "'a-c' GLOB 'a[]-a]c'",
      "'abc' GLOB 'a[c-a]c'",
      "'abc' GLOB 'a[b'",
      "'a[b' GLOB 'a[b'",
      "'é' GLOB '[à-ê]'",
      "'abc' GLOB '*[c]'",
      "'ab' GLOB '*[c]'",
      "'a*c' GLOB 'a[*]c'",
      "NULL GLOB '*'",
      // printf and format: flags, widths, precisions, "*" from the arguments, every conversion.
      "printf('%d|%5d|%-5d|%05d|%+d|% d|%,d', 42, 42, 42, 42, 42, 42, 1234567)",
      "printf('%x|%X|%o|%#x|%u|%i', 255, 255, 8, 255, -1, 7)",
      "printf('%.3f|%10.2e|%g|%G|%!.3g', 1.5, 12345.678, 0.0001, 1e20, 2.0)",
      "printf('%s|%.2s|%10s|%-10s|', 'text', 'text', 'r', 'l')",
      "printf('%q|%Q|%w|%Q', 'it''s', 'it''s', 'a\"b', NULL)",
      "printf('%c|%.3c|%5c', 'xyz', 'ab', 'é')",
      "printf('%*d|%-*d|%.*f', 6, 1, 6, 2, 2, 3.14159)",
      "printf('%*d', -6, 1)",
      "printf('%.*s', -2, 'abcd')",
      "printf('%d %s')",
      "printf('%z|%%|%n|%p', 'z', 5)",
      "printf('%lld|%ld|%lu', 9007199254740993, 5, 6)",
      "printf('%T %d', 1, 2)",
      "printf('%y %d', 1)",
      "printf('%')",
      "printf('%5')",
      "printf(NULL)",
      "printf()",
      "format('%s-%s', 'a', 'b')",
      "printf('%.*s', 2000000000, 'short')",
      "printf('%r|%r|%r', 1, 2, 23)",
      // instr: characters counted from 1, compared only where a character starts; bytes for blobs.
      "instr('hello', 'l')",
      "instr('héllo', 'l')",
      "instr('héllo', x'A9')",
      "instr('aaa', 'aa')",
      "instr('', 'a')",
      "instr('abc', '')",
      "instr(x'0102030203', x'0203')",
      "instr(x'', x'')",
      "instr(12345, 34)",
      "instr(NULL, 'a')",
      "instr('a', NULL)",
      "instr('abcabd', 'abd')",
      "instr('aaaaab', 'aab')",
      "instr(x'61C3A962', 'b')",
      // replace: left to right, not overlapping; an empty pattern leaves the value as it was.
      "replace('aaaa', 'aa', 'b')",
      "replace('abab', 'aba', 'x')",
      "replace('abc', '', 'x')",
      "typeof(replace(5, '', 'x'))",
      "replace(NULL, 'a', 'b')",
      "replace('abc', NULL, 'b')",
      "replace('abc', 'b', NULL)",
      "replace('a.b.c', '.', '')",
      "replace(123, 2, 9)",
      "replace('ééé', 'é', 'e')",
      "replace('abc', 'abcd', 'x')",
      "replace('', 'a', 'b')",
      "length(replace(hex(zeroblob(131000)), '0', 'aa'))",
  };
  for (const auto& e : expressions) EXPECT_EQ(ours.answer("SELECT " + e), sqlite.answer("SELECT " + e)) << e;
}

TEST(QueryFunctions, RefuseWidthsPastTheirBound) {
  std::atomic<bool> stop = false;
  Connection ours;
  use_bounded_printf(ours.get(), 262144);
  for (const char* e :
       {"printf('%.*c', 2000000000, 'x')", "printf('%2000000000d', 1)", "format('%*s', 300000, 'x')",
        "printf('%-*s', -300000, 'x')", "printf('%.300000f', 1.0)", "printf('%s %.*c', 'a', 262145, 'x')"}) {
    EXPECT_NE(ours.answer(std::string("SELECT ") + e).find("may be at most 262144 here"), std::string::npos) << e;
  }
  EXPECT_EQ(ours.answer("SELECT length(printf('%.*c', 262144, 'x'))"), "262144");
}

// A call as long as the limits allow gives up as soon as it is told to.
TEST(QueryFunctions, LikeAndGlobStopWhenTold) {
  std::atomic<bool> stop = true;
  Connection ours;
  use_stoppable_like(ours.get(), stop);
  const std::string text = "replace(hex(zeroblob(131000)), '0', 'a')";
  const std::string run = "replace(hex(zeroblob(499)), '0', 'a') || 'b'";
  EXPECT_EQ(ours.answer("SELECT " + text + " LIKE '%' || " + run), "error: the query was stopped");
  EXPECT_EQ(ours.answer("SELECT " + text + " GLOB '*' || " + run), "error: the query was stopped");
  stop = false;
  EXPECT_EQ(ours.answer("SELECT " + text + " LIKE '%' || " + run), "0");
}

}  // namespace
}  // namespace zelvo::sql
