// Calls a page command on a headless app the way the bridge does and waits for its answer.
#pragma once

#include <chrono>
#include <future>
#include <ostream>
#include <string>

#include "weft/testing.hpp"

namespace weft::test {

// The value is the command's result when ok is true and its error otherwise. Equality compares
// both, so a success and a failure with the same text differ.
struct Answer {
  bool ok;
  nlohmann::json value;
  bool operator==(const Answer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "ok " : "error ") << a.value.dump();
}

inline Answer call(const AppHandle& app, std::string command, nlohmann::json args = nlohmann::json::object(),
                   std::string window = "main", std::string origin = "korth://localhost/") {
  // Shared with the callback because the answer may come after the wait below has given up. The
  // promise must still exist then, although this function has returned.
  auto answer = std::make_shared<std::promise<Answer>>();
  testing::invoke(app, {std::move(command), std::move(args), std::move(window), std::move(origin)},
                  [answer](bool ok, nlohmann::json value) {
                    answer->set_value({ok, std::move(value)});
                  });
  auto f = answer->get_future();
  // A missing answer becomes an ordinary failed Answer after five seconds, so a test fails with a
  // readable value instead of hanging in get().
  if (f.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return {false, "no answer"};
  return f.get();
}

}  // namespace weft::test
