/*
 * Runs an HttpFetcher against a loopback server whose answer depends on the path. A request goes
 * through fixed steps: fetch checks it and gives an id, send waits for the response head, and
 * read_body is called until a piece carries the end mark, which also releases the request. The
 * tests follow that path and its side branches: refusal at fetch, an early send, a cancel during a
 * read, and a failed connection. Handlers run on the server's thread, so what they share with a
 * test is atomic or passed through a future.
 */
#include "services/http_fetch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "loopback_server.hpp"

namespace weft::services {
namespace {

// The third pattern names a port, as the URLs of the loopback server do.
AccessScope page_scope() {
  AccessScope s;
  for (const char* u : {"http://*", "https://*", "http://*:*/*"}) s.allow.push_back({{"url", u}});
  return s;
}

// SOUP_MEMORY_COPY makes libsoup take its own copy of the bytes, so the body may be a temporary
// that is gone when the response is written.
void respond(SoupServerMessage* msg, unsigned status, const std::string& body) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
}

class HttpFetchTest : public ::testing::Test {
 protected:
  HttpFetchTest()
      : server([this](SoupServerMessage* msg, const std::string& path) {
          if (path == "/hello") {
            respond(msg, 200, std::string(200 * 1024, 'x'));
          } else if (path == "/echo") {
            auto* headers = soup_server_message_get_request_headers(msg);
            const char* marker = soup_message_headers_get_one(headers, "x-marker");
            auto* body = soup_server_message_get_request_body(msg);
            // Packs method, marker and body into one line, such as "POST m1 payload", so one
            // comparison covers all three. A missing marker shows as "-", and a null data pointer
            // is replaced by an empty string.
            respond(msg, 201,
                    std::string(soup_server_message_get_method(msg)) + " " + (marker ? marker : "-") + " " +
                        std::string(body->data ? body->data : "", body->length));
          } else if (path == "/seen") {
            ++seen;
            respond(msg, 200, soup_server_message_get_method(msg));
          } else if (path == "/moved") {
            soup_server_message_set_redirect(msg, 302, "/echo");
          } else if (path == "/held") {
            // Sends one chunk and keeps the body open, like a stream that has not finished.
            soup_server_message_set_status(msg, 200, nullptr);
            // Chunked encoding announces no length, and the body is never completed here. After
            // "first" the client cannot tell that nothing more will come, so its next read waits.
            soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg), SOUP_ENCODING_CHUNKED);
            soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, "first", 5);
          } else {
            respond(msg, 404, "no");
          }
        }) {}

  // Only registers the request and returns its id or the reason for refusal. Nothing reaches the
  // server before send or send_early.
  Result<HttpFetcher::Rid> start(const std::string& url, std::string method = "GET", HeaderList headers = {},
                                 std::optional<std::string> body = std::nullopt) {
    return fetcher.fetch({std::move(method), url, std::move(headers), std::move(body)}, {&scope});
  }

  // Reads until the end mark, which releases the request, so the id cannot be read again
  // afterwards. A failed read is recorded and ends the loop with the bytes so far, since going on
  // could repeat the same error forever. The count includes the read that brings the end mark,
  // even when it brings no bytes.
  std::string read_all(HttpFetcher::Rid rid, int* chunks = nullptr) {
    std::string all;
    for (;;) {
      auto chunk = fetcher.read_body(rid);
      EXPECT_TRUE(chunk.ok()) << (chunk.ok() ? "" : chunk.error().message);
      if (!chunk.ok()) return all;
      // The bytes are added before the end mark is looked at, because the last piece can carry
      // both.
      all += chunk.value().bytes;
      if (chunks) ++*chunks;
      if (chunk.value().end) return all;
    }
  }

  AccessScope scope = page_scope();
  // Declared ahead of the server whose handler counts in it, so it exists before the first request
  // and outlives the server's thread.
  std::atomic<int> seen{0};
  test::LoopbackServer server;
  // Declared after the server and so destroyed before it, while the server can still answer.
  HttpFetcher fetcher{make_http_transport()};
};

TEST_F(HttpFetchTest, RefusesUrlsOutsideTheScope) {
  for (const char* url : {"file:///etc/passwd", "ftp://example.com/f", "data:text/plain,hi"}) {
    auto rid = start(url);
    ASSERT_FALSE(rid.ok()) << url;
    EXPECT_EQ(rid.error().message, std::string("url not allowed on the configured scope: ") + url);
  }
}

TEST_F(HttpFetchTest, RefusesHeadersThatCouldSplitTheRequest) {
  // The cases are a line break in the value, one in the name, and an empty name. All three are
  // refused by fetch, so no request is left open.
  for (auto header : {std::pair<std::string, std::string>{"x-a", "1\r\nx-injected: 2"}, {"x-b\n", "1"}, {"", "1"}}) {
    auto rid = start(server.url("/echo"), "GET", {header});
    ASSERT_FALSE(rid.ok()) << header.first;
    EXPECT_NE(rid.error().message.find("cannot hold line breaks"), std::string::npos);
  }
  EXPECT_NE(start(server.url("/echo"), "GET /x HTTP/1.1\r\n").error().message.find("method"), std::string::npos);
}

TEST_F(HttpFetchTest, StreamsABodyInChunksThenMarksTheEnd) {
  auto rid = start(server.url("/hello")).value();
  auto head = fetcher.send(rid);
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head.value().status, 200u);
  EXPECT_EQ(head.value().status_text, "OK");
  int chunks = 0;
  // Reads from another thread than the send, as the host's blocking pool does.
  std::string body;
  // The thread is joined at once, so reads do not overlap with the test and body and chunks need
  // no lock. The point is only that the reader is another thread than the sender.
  std::thread([&] { body = read_all(rid, &chunks); }).join();
  EXPECT_EQ(body.size(), 200u * 1024);
  // 200 / 64 is 3.125, so three full chunks are not enough and a fourth read is needed.
  EXPECT_GE(chunks, 4) << "200 KiB arrives in chunks of at most 64 KiB";
  EXPECT_EQ(fetcher.open_requests(), 0u);
  EXPECT_FALSE(fetcher.read_body(rid).ok()) << "the end mark releases the response";
}

TEST_F(HttpFetchTest, HandsABodyOfAnnouncedLengthOverInPiecesOfTheGivenSize) {
  auto rid = start(server.url("/hello")).value();
  ASSERT_TRUE(fetcher.send(rid).ok());
  // The server announces the length of /hello, and the piece size is large enough for all of it.
  // One read can therefore fill up with the body and report its end.
  auto whole = fetcher.read_body(rid, HttpFetcher::kPagePieceSize);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ(whole.value().bytes.size(), 200u * 1024) << "the whole body in one read";
  EXPECT_TRUE(whole.value().end) << "with its end, so no read is left to make";
  EXPECT_EQ(fetcher.open_requests(), 0u);

  rid = start(server.url("/hello")).value();
  ASSERT_TRUE(fetcher.send(rid).ok());
  std::vector<std::size_t> pieces;
  for (bool end = false; !end;) {
    auto piece = fetcher.read_body(rid, 90 * 1024);
    ASSERT_TRUE(piece.ok()) << piece.error().message;
    pieces.push_back(piece.value().bytes.size());
    end = piece.value().end;
  }
  // 90 + 90 + 20 makes 200 KiB. The short last piece brings the end mark with it; an end reported
  // by a separate read would add a fourth entry of 0.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{90 * 1024, 90 * 1024, 20 * 1024}));
}

TEST_F(HttpFetchTest, SendsARequestWithoutSideEffectsEarlyAndKeepsItsHeadForSend) {
  // The server has the GET before the head is asked for; the head, body and release stay as they were.
  auto rid = start(server.url("/seen")).value();
  fetcher.send_early(rid);
  // Checked without any waiting, so the test relies on send_early returning only after the server
  // has handled the request.
  EXPECT_EQ(seen.load(), 1) << "sent by the early send";
  auto head = fetcher.send(rid);
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head.value().status, 200u);
  EXPECT_EQ(read_all(rid), "GET");
  EXPECT_EQ(seen.load(), 1) << "sent once";
  EXPECT_NE(fetcher.send(rid).error().message.find("no longer open"), std::string::npos);

  // A POST may change something, so it leaves only when the page sends it.
  rid = start(server.url("/seen"), "POST", {}, "x").value();
  fetcher.send_early(rid);
  EXPECT_EQ(seen.load(), 1);
  fetcher.cancel(rid);
  EXPECT_EQ(seen.load(), 1) << "a POST cancelled before its send never reaches the server";

  // A failed early send is reported by `send`, in its words.
  rid = start("http://127.0.0.1:1/nothing").value();
  // The early send has no result to look at. The failure is kept under the id until send collects
  // it, and that also closes the request.
  fetcher.send_early(rid);
  auto failed = fetcher.send(rid);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find("Check that the server is running"), std::string::npos);
  EXPECT_EQ(fetcher.open_requests(), 0u);
}

// The answer is held back until another thread releases it, so send can arrive before, during or
// after the early send. Whichever comes first, the server must see one request and send must
// return its head.
TEST_F(HttpFetchTest, ASendRacingTheEarlySendGetsTheOneAnswer) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> requests{0};
  test::LoopbackServer slow([&](SoupServerMessage* msg, const std::string&) {
    ++requests;
    released.wait();
    respond(msg, 200, "late");
  });
  auto rid = start(slow.url("/slow")).value();
  std::thread early([&] { fetcher.send_early(rid); });
  std::thread later([&] { release.set_value(); });
  auto head = fetcher.send(rid);
  // Both threads are joined before the ASSERT below, because a failed ASSERT returns from the test
  // and destroying a thread that is still joinable ends the process.
  early.join();
  later.join();
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(read_all(rid), "late");
  EXPECT_EQ(requests.load(), 1);
}

TEST_F(HttpFetchTest, SendsMethodHeadersBodyAndFollowsRedirects) {
  auto rid = start(server.url("/echo"), "POST", {{"x-marker", "m1"}}, "payload").value();
  auto head = fetcher.send(rid).value();
  EXPECT_EQ(head.status, 201u);
  EXPECT_EQ(read_all(rid), "POST m1 payload");
  bool has_type = false;
  for (auto& [k, v] : head.headers) has_type = has_type || (k == "Content-Type" && v == "text/plain");
  EXPECT_TRUE(has_type);

  auto moved = start(server.url("/moved")).value();
  // The head reports the address that finally answered, not the one asked for: /moved redirects to
  // /echo.
  EXPECT_EQ(fetcher.send(moved).value().url, server.url("/echo"));
}

TEST_F(HttpFetchTest, CancelMidBodyEndsTheWaitingRead) {
  auto rid = start(server.url("/held")).value();
  ASSERT_TRUE(fetcher.send(rid).ok());
  // Takes the only chunk the server sends, so the read started on the thread below has nothing to
  // return and must wait.
  EXPECT_EQ(fetcher.read_body(rid).value().bytes, "first");
  // Starts as a different error, so a read that never stored its result cannot be taken for a
  // cancelled one.
  Result<BodyChunk> blocked = Error{"not run"};
  std::thread reader([&] { blocked = fetcher.read_body(rid); });
  // Gives the reader time to block inside read_body. If it is slower than that the test still
  // holds, since a read begun after the cancel gets the same message, as the last check shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fetcher.cancel(rid);
  reader.join();
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().message, kRequestCancelled);
  EXPECT_EQ(fetcher.open_requests(), 0u);
  EXPECT_EQ(fetcher.read_body(rid).error().message, kRequestCancelled) << "a read that lost the race to the cancel";
}

TEST_F(HttpFetchTest, ConnectionFailureSaysWhatToCheck) {
  auto rid = start("http://127.0.0.1:1/nothing").value();
  auto head = fetcher.send(rid);
  ASSERT_FALSE(head.ok());
  EXPECT_NE(head.error().message.find("Check that the server is running"), std::string::npos);
}

}  // namespace
}  // namespace weft::services
