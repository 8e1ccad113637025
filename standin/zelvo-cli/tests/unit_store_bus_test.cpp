/*
 * Checks the two parts that carry session data: the store, which keeps JSON records in a database
 * file, and the event bus, which hands numbered frames to subscribers. The store tests write,
 * sometimes reopen the file, and read back by directory, parent, session or message. The bus tests
 * publish first and then take, since frames wait in a queue per subscriber until it takes them.
 * Two byte limits matter there: one for the history that is replayed to returning readers, one for
 * each subscriber's queue.
 */
#include <gtest/gtest.h>

#include "event_bus.hpp"
#include "store.hpp"
#include "test_client.hpp"

namespace zelvo {
namespace {

json message(const std::string& id, const std::string& session) {
  return {{"id", id}, {"sessionID", session}, {"role", "user"}};
}
// The session id is fixed and need not match the message's session; the store test looks parts up
// by message id alone.
json part(const std::string& id, const std::string& message_id) {
  return {{"id", id}, {"messageID", message_id}, {"sessionID", "ses_1"}, {"type", "text"}, {"text", "x"}};
}

// Records go in with their ids out of order and must come back sorted by id, whatever the order of
// writing.
TEST(Store, KeepsRecordsOrderedAndAcrossReopening) {
  test::TempDir temp;
  auto path = temp.path + "/data/zelvo.db";
  {
    // The inner scope closes this store before the next one opens the same path, so everything
    // read afterwards comes from the file.
    Store store(path);
    store.put_session({{"id", "ses_b"}, {"title", "B"}}, "/p");
    store.put_session({{"id", "ses_a"}, {"title", "A"}}, "/p");
    store.put_session({{"id", "ses_c"}, {"title", "C"}, {"parentID", "ses_a"}}, "/other");
    store.put_message(message("msg_2", "ses_a"));
    store.put_message(message("msg_1", "ses_a"));
    store.put_part(part("prt_2", "msg_1"));
    store.put_part(part("prt_1", "msg_1"));
    store.put_session({{"id", "ses_b"}, {"title", "B2"}}, "/p");  // update in place
  }
  Store store(path);
  // ses_c belongs to /other and is left out here, yet it is found below as a child of ses_a.
  // Writing ses_b twice must leave one row with the newer title, hence two sessions and not three.
  auto sessions = store.sessions("/p");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0]["id"], "ses_a");
  EXPECT_EQ(sessions[1]["title"], "B2");
  EXPECT_EQ(store.children("ses_a").size(), 1u);
  EXPECT_EQ(store.messages("ses_a")[0]["id"], "msg_1");
  EXPECT_EQ(store.parts("msg_1")[0]["id"], "prt_1");
  // Removing a message takes its parts along, so none are left behind without an owner.
  store.remove_message("msg_1");
  EXPECT_TRUE(store.parts("msg_1").empty());
  EXPECT_EQ(store.messages("ses_a").size(), 1u);
}

// The text would close a string literal and drop the session table if it were pasted into a
// statement. It is used as id, title and directory at once and must come back unchanged.
TEST(Store, ValuesAreBoundNotSpliced) {
  test::TempDir temp;
  Store store(temp.path + "/zelvo.db");
  const std::string hostile = "x'); DROP TABLE session; --";
  store.put_session({{"id", hostile}, {"title", hostile}}, hostile);
  EXPECT_EQ(store.sessions(hostile).at(0)["title"], hostile);
  EXPECT_TRUE(store.session(hostile).has_value());
}

// The write succeeds before the exception is thrown. The exception must reach the caller with its
// own type, and the write must be undone on the way.
TEST(Store, TransactionRollsBackOnFailure) {
  test::TempDir temp;
  Store store(temp.path + "/zelvo.db");
  EXPECT_THROW(store.transaction([&] {
    store.put_setting("k", 1);
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_FALSE(store.setting("k").has_value());
}

TEST(EventBus, FramesCarryIdsAndReachEverySubscriberInOrder) {
  EventBus bus;
  int wakes = 0;
  auto a = bus.subscribe([&] { ++wakes; });
  auto b = bus.subscribe(nullptr);
  bus.publish("/p", "session.idle", {{"sessionID", "ses_1"}});
  // An event without a directory concerns no single project, so its frame has no directory key at
  // all.
  bus.publish(std::nullopt, "global.disposed", json::object());
  bool overflowed = false;
  auto frames = a->take(overflowed);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(
      *frames[0].text,
      "id: 1\ndata: "
      "{\"directory\":\"/p\",\"payload\":{\"properties\":{\"sessionID\":\"ses_1\"},\"type\":\"session.idle\"}}\n\n");
  EXPECT_EQ(frames[1].text->find("directory"), std::string::npos);
  EXPECT_EQ(wakes, 1);  // woken once until it takes
  EXPECT_EQ(b->take(overflowed).size(), 2u);
}

// The limit of 1 is smaller than any frame. Handing out one frame regardless keeps such a reader
// moving, and the other nine stay queued in place of being dropped.
TEST(EventBus, TakeHandsOutABoundedBatch) {
  EventBus bus;
  auto reader = bus.subscribe(nullptr);
  for (int i = 0; i < 10; ++i) bus.publish(std::nullopt, "x", json::object());
  bool overflowed = false;
  auto size = reader->take(overflowed, 1).size();  // never less than one frame
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(reader->take(overflowed).size(), 9u);
}

// The fast reader empties its queue after each publish and so never nears the 300 bytes. The slow
// one loses its whole queue and gets the overflow flag, which tells it that it has a gap.
TEST(EventBus, ASlowSubscriberOverflowsAloneAndOthersKeepEverything) {
  EventBus bus(1 << 20, 300);  // room for about four frames
  auto slow = bus.subscribe(nullptr);
  auto fast = bus.subscribe(nullptr);
  bool overflowed = false;
  std::size_t fast_count = 0;
  for (int i = 0; i < 10; ++i) {
    bus.publish(std::nullopt, "x", json::object());
    fast_count += fast->take(overflowed).size();
    EXPECT_FALSE(overflowed);
  }
  EXPECT_EQ(fast_count, 10u);
  EXPECT_TRUE(slow->take(overflowed).empty());
  EXPECT_TRUE(overflowed);
}

TEST(EventBus, AFrameLargerThanTheQueueReachesAReaderThatKeepsUp) {
  EventBus bus(1 << 20, 300);  // a queue of 300 bytes, a history that holds the large frame
  auto reader = bus.subscribe(nullptr);
  bool overflowed = false;
  // The frame is over three times the queue limit but arrives while the queue is empty, so it is
  // let in. Otherwise no reader, however quick, could ever receive it.
  bus.publish("/p", "message.part.updated", {{"url", std::string(1000, 'A')}});
  auto frames = reader->take(overflowed);
  EXPECT_FALSE(overflowed);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_GT(frames[0].text->size(), 1000u);

  // A reader coming back for it gets it from the history as well.
  auto again = bus.subscribe(nullptr, 0)->take(overflowed);
  EXPECT_FALSE(overflowed);
  EXPECT_EQ(again.size(), 1u);

  // Behind with it still queued, a reader is cut as any slow one is.
  auto slow = bus.subscribe(nullptr);
  // The large frame is let in alone, but the small one that follows finds the queue already past
  // its limit. That cuts the reader off, and both frames are gone.
  bus.publish("/p", "message.part.updated", {{"url", std::string(1000, 'B')}});
  bus.publish("/p", "session.idle", json::object());
  EXPECT_TRUE(slow->take(overflowed).empty());
  EXPECT_TRUE(overflowed);
}

TEST(EventBus, ReplaysFromTheHistoryAfterLastEventId) {
  // Frames of this test have equal length, since ids and n stay at one digit, so twice this size
  // holds exactly two. After five publishes these are ids 4 and 5, and a reader that last saw 3
  // gets both.
  auto frame_size = EventBus::frame_text(1, {{"payload", {{"type", "x"}, {"properties", {{"n", 0}}}}}}).size();
  EventBus bus(frame_size * 2);  // keeps the last two
  for (int i = 0; i < 5; ++i) bus.publish(std::nullopt, "x", {{"n", i}});
  bool overflowed = false;
  auto frames = bus.subscribe(nullptr, 3)->take(overflowed);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].id, 4u);
  EXPECT_TRUE(bus.subscribe(nullptr, 99)->take(overflowed).empty());  // an id not handed out yet

  // A server started later continues above the earlier ids: a reader that saw the earlier run gets
  // the new run's history.
  EventBus restarted(1 << 20, 1 << 20, 1000);
  // The new run numbers its frames from its start value of 1000, so the last seen id 5 lies below
  // them all and the one frame is replayed.
  restarted.publish(std::nullopt, "x", json::object());
  EXPECT_EQ(restarted.subscribe(nullptr, 5)->take(overflowed).size(), 1u);
}

}  // namespace
}  // namespace zelvo
