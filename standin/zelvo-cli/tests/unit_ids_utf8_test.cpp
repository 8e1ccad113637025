/*
 * Checks that ids sort as text by creation order or its reverse, and that UTF-8 cut at any byte is
 * rejoined, with invalid bytes replaced by U+FFFD.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ids.hpp"
#include "utf8.hpp"

namespace zelvo {
namespace {

TEST(Ids, HexPartMatchesTheSharedFormat) {
  // 1700000000000 is 0x18bcfe56800; shifted three hex digits plus 1 it is 0x18bcfe56800001, and
  // the low twelve digits stay. Descending inverts those 48 bits.
  EXPECT_EQ(ids::hex_part(1700000000000, 1, ids::Order::ascending), "bcfe56800001");
  EXPECT_EQ(ids::hex_part(1700000000000, 1, ids::Order::descending), "4301a97ffffe");
}

TEST(Ids, AscendingIdsSortByCreationAndDescendingOnesNewestFirst) {
  std::vector<std::string> up, down;
  for (int i = 0; i < 50; ++i) {
    up.push_back(ids::ascending("prt"));
    down.push_back(ids::descending("ses"));
  }
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  EXPECT_EQ(up.front().size(), 30u);
  EXPECT_EQ(up.front().rfind("prt_", 0), 0u);
  // std::unique finds only equal neighbours, so this relies on the order checked above.
  EXPECT_EQ(std::unique(up.begin(), up.end()), up.end());
}

TEST(Ids, AscendingAfterSortsAfterAnIdFromAClockAhead) {
  for (const std::string after : {"msg_fffffffff000AAAAAAAAAAAAAA", "msg_000000000001AAAAAAAAAAAAAA"}) {
    auto id = ids::ascending_after("msg", after);
    // Compares with the prefix and twelve hex digits only; an equal hex part also passes, as the
    // longer string is greater.
    EXPECT_GT(id, after.substr(0, 16)) << after;
    EXPECT_EQ(id.size(), 30u);
  }
  EXPECT_EQ(ids::ascending_after("msg", "msg_garbage").size(), 30u);
}

TEST(Utf8Carry, PiecesAreValidAndCharactersArriveWhole) {
  struct Case {
    std::vector<std::string> pieces;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {{"a\xC3", "\xA9z"}, "a\xC3\xA9z"},                    // é split in two
      {{"\xF0\x9F", "\x98", "\x80!"}, "\xF0\x9F\x98\x80!"},  // emoji in three pieces
      {{"x\xFFy"}, "x\xEF\xBF\xBDy"},                        // never valid: replaced
      {{"\xE2\x82", "A"},
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"},                                                       // cut short by an ASCII byte
      {{"\xED\xA0\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& c : cases) {
    Utf8Carry carry;
    std::string joined;
    for (const auto& piece : c.pieces) {
      auto out = carry.feed(piece);
      // Checked per piece, because the joined text would hide a character split between two
      // outputs.
      EXPECT_TRUE(is_valid_utf8(out));
      joined += out;
    }
    joined += carry.flush();
    EXPECT_EQ(joined, c.joined);
  }
}

TEST(Utf8Carry, FlushReplacesAnUnfinishedCharacter) {
  Utf8Carry carry;
  EXPECT_EQ(carry.feed("ok\xE2\x82"), "ok");
  // One U+FFFD covers both held bytes, while the same two cut short by "A" above give one each.
  EXPECT_EQ(carry.flush(), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zelvo
