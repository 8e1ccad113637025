// Posts one large valid prompt (a single text part, as a pasted document) to a real zelvo-cli with an event
// reader connected, while another connection asks /global/health over and over, and reports how fast health
// answered meanwhile against its floor: the same probes, for as long, to the same server left idle, in the same
// round (probe_health_while: one kept-alive connection, a probe every 10 ms). Also the prompt's own time and the
// server's peak memory. Usage: korth-bench-zelvo-prompt [MiB=60] [rounds=3]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "test_client.hpp"

using namespace zelvo::test;
using Clock = std::chrono::steady_clock;

namespace {

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  file >> one;
  return one;
}

double at(std::vector<double> values, double quantile) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(quantile * static_cast<double>(values.size())))];
}

double median(const std::vector<double>& values) { return at(values, 0.5); }
double worst(const std::vector<double>& values) { return at(values, 1.0); }

// Reads the event stream as the page does, as fast as it comes, until the connection ends; keeps nothing.
struct DrainingReader {
  explicit DrainingReader(std::uint16_t port)
      : reader(port), thread([this] {
          reader.parse_items = false;
          drain();
        }) {}
  ~DrainingReader() {
    stopping = true;
    thread.join();
  }
  void drain() {
    while (!stopping && !reader.closed()) {
      reader.wait_until([this] { return stopping.load() || !reader.texts.empty(); }, std::chrono::milliseconds(100));
      reader.texts.clear();
    }
  }
  EventReader reader;
  std::atomic<bool> stopping = false;
  std::thread thread;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 60;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int readers = argc > 3 ? std::atoi(argv[3]) : 1;

  TempDir state, project;
  ServerProcess server(state.path, project.path);
  if (!server.wait_listening()) {
    std::cerr << "zelvo-cli did not start\n";
    return 1;
  }
  const std::string line = "Nhà phố Quận 7, mặt tiền 4 × 20 m, \"sổ hồng\"\tchính chủ 🏠\n";
  std::string text;
  while (text.size() + line.size() < (mebibytes << 20)) text += line;
  const auto body = json{{"parts", {{{"type", "text"}, {"text", text}}}}}.dump();
  std::printf("prompt of %.1f MiB (one text part), %d event readers, %d rounds, load %s at the start\n",
              static_cast<double>(body.size()) / (1 << 20), readers, rounds, load_average().c_str());

  std::vector<double> prompt_ms, busy_median, busy_worst, idle_median, idle_worst;
  for (int round = 1; round <= rounds; ++round) {
    auto session = call(server.port, "POST", "/session", json::object()).json_body();
    auto target = "/session/" + session["id"].get<std::string>() + "/message";
    std::vector<std::unique_ptr<DrainingReader>> events;
    for (int i = 0; i < readers; ++i) events.push_back(std::make_unique<DrainingReader>(server.port));
    HttpResult answer;
    auto started = Clock::now();
    double elapsed = 0;
    auto busy = probe_health_while(server.port, [&] {
      answer = http(server.port, "POST", target, body, {{"Content-Type", "application/json"}}, std::chrono::minutes(2));
      elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    });
    // The floor: the same probes for as long, the server left idle.
    auto idle = probe_health_while(server.port, [&] {
                  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(elapsed));
                }).seconds;
    std::printf(
        "round %d: prompt answered %d in %.0f ms (%zu MiB back); health meanwhile %zu answers, median %.2f ms, worst "
        "%.2f ms%s; idle, the same server: median %.2f ms, worst %.2f ms (load %s)\n",
        round, answer.status, elapsed, answer.body.size() >> 20, busy.seconds.size(), median(busy.seconds) * 1000,
        worst(busy.seconds) * 1000, busy.failures.empty() ? "" : " (some failed)", median(idle) * 1000,
        worst(idle) * 1000, load_average().c_str());
    prompt_ms.push_back(elapsed);
    busy_median.push_back(median(busy.seconds) * 1000);
    busy_worst.push_back(worst(busy.seconds) * 1000);
    idle_median.push_back(median(idle) * 1000);
    idle_worst.push_back(worst(idle) * 1000);
  }
  std::printf("medians of the rounds: prompt answered in %.0f ms\n", median(prompt_ms));
  std::printf("  health during the prompt: median %.2f ms, worst %.2f ms\n", median(busy_median), median(busy_worst));
  std::printf("  floor (idle server):      median %.2f ms, worst %.2f ms\n", median(idle_median), median(idle_worst));
  std::printf("  ratio: median %.2fx, worst %.2fx\n", median(busy_median) / median(idle_median),
              median(busy_worst) / median(idle_worst));
  std::printf("zelvo-cli peak memory: %.0f MiB; load %s at the end\n",
              static_cast<double>(peak_resident_bytes(server.pid)) / (1 << 20), load_average().c_str());
  return 0;
}
