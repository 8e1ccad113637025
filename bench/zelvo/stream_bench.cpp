// Streams one long scripted reply to N subscribers of /global/event and reports events per second
// and the server's peak memory. Usage: korth-bench-zelvo-stream [subscribers=20] [words=2000] [slow=0]
// With slow=1 one extra subscriber connects and never reads, to show it does not hold the others back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "test_client.hpp"

using namespace zelvo::test;

namespace {

// Connects to the loopback address and sends the request but reads nothing, so the response waits
// in the socket until someone reads it. The caller owns the returned descriptor; a failed connect
// gives -1.
int open_stream(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  std::string request = "GET /global/event HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  ::send(fd, request.data(), request.size(), 0);
  return fd;
}

// Counts events until the reply's session.idle has arrived.
struct Reader {
  // Each reader is used by one thread, and main looks at the counts only after joining it, so the
  // fields need no lock.
  int fd = -1;
  std::size_t events = 0;
  std::size_t bytes = 0;
  bool finished = false;
  void run() {
    std::string tail;
    char buffer[1 << 16];
    while (true) {
      auto n = ::read(fd, buffer, sizeof buffer);
      // End of stream and a read error both end the loop with finished still false, which is how
      // main tells a cut-off subscriber from a complete one.
      if (n <= 0) return;
      bytes += static_cast<std::size_t>(n);
      // The end of the previous read goes in front, so a marker cut in two by the read boundary is
      // whole again here.
      std::string chunk = tail + std::string(buffer, static_cast<std::size_t>(n));
      for (std::size_t at = chunk.find("\ndata: "); at != std::string::npos; at = chunk.find("\ndata: ", at + 1))
        ++events;
      // Tested after the counting loop, so the events in this last chunk are included in the
      // total.
      if (chunk.find("\"session.idle\"") != std::string::npos) {
        finished = true;
        return;
      }
      // The idle marker is 14 characters long, so 32 bytes are enough to keep any part of it that
      // was cut off. If the kept bytes hold a whole event marker, the line below cuts just after
      // its newline: "\ndata: {" becomes "data: {", which the next round cannot count again.
      tail = chunk.size() > 32 ? chunk.substr(chunk.size() - 32) : chunk;
      // A marker split across reads is counted in the next one; keep only what cannot hold a whole one.
      if (tail.find("\ndata: ") != std::string::npos) tail = tail.substr(tail.rfind("\ndata: ") + 1);
    }
  }
};

long peak_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label "VmHWM:" is six characters long. What follows is padded and ends in " kB"; stol
    // skips the leading blanks and stops at the unit. VmHWM is the peak resident size, so it never
    // shrinks while the process runs the same program.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int subscribers = argc > 1 ? std::atoi(argv[1]) : 20;
  int words = argc > 2 ? std::atoi(argv[2]) : 2000;
  bool slow = argc > 3 && std::atoi(argv[3]) != 0;

  TempDir state, project;
  ServerProcess server(state.path, project.path, {{"ZELVO_STREAM_DELAY_MS", "0"}});
  if (!server.wait_listening()) {
    std::cerr << "zelvo-cli did not start\n";
    return 1;
  }
  auto session = call(server.port, "POST", "/session", json::object()).json_body()["id"].get<std::string>();

  // Sized once, before any thread starts: the threads hold references to the elements, which
  // growing the vector would invalidate.
  std::vector<Reader> readers(static_cast<std::size_t>(subscribers));
  for (auto& r : readers) r.fd = open_stream(server.port);
  int stalled = slow ? open_stream(server.port) : -1;  // connected, never read
  // connect can succeed before the server has accepted the connection, so this pause gives it time
  // to take up the subscriptions before the message is posted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Read with the subscribers already connected, so the difference from the final peak comes from
  // the reply and not from opening the streams.
  auto baseline = peak_kib(server.pid);

  std::vector<std::thread> threads;
  auto started = std::chrono::steady_clock::now();
  // The readers start before the message is posted, so they drain their sockets while the reply is
  // being produced.
  for (auto& r : readers) threads.emplace_back([&r] { r.run(); });
  call(server.port, "POST", "/session/" + session + "/message",
       {{"parts", json::array({{{"type", "text"}, {"text", "#long:" + std::to_string(words)}}})}});
  // Returns once each reader has seen the idle event or lost its connection, so the elapsed time
  // is set by the slowest one.
  for (auto& t : threads) t.join();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::size_t events = 0, bytes = 0, finished = 0;
  for (auto& r : readers) {
    events += r.events;
    bytes += r.bytes;
    finished += r.finished ? 1 : 0;
    ::close(r.fd);
  }
  std::printf("subscribers          %d%s\n", subscribers, slow ? " (+1 that never reads)" : "");
  std::printf("reply words          %d\n", words);
  std::printf("finished subscribers %zu\n", finished);
  std::printf("events delivered     %zu (%.0f per subscriber)\n", events, static_cast<double>(events) / subscribers);
  std::printf("elapsed              %.3f s\n", seconds);
  // The total is summed over the readers: 20 subscribers with 1000 events each in 2 s make 10000
  // per second, not 500.
  std::printf("events per second    %.0f (all subscribers together)\n", static_cast<double>(events) / seconds);
  std::printf("bytes per second     %.1f MiB\n", static_cast<double>(bytes) / seconds / (1 << 20));
  std::printf("server peak memory   %ld KiB (%ld KiB before the reply)\n", peak_kib(server.pid), baseline);
  // The silent connection stays open until the measurements are done, so it weighs on the server
  // for the whole reply.
  if (stalled >= 0) ::close(stalled);
  return 0;
}
