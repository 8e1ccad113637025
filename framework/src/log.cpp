#include "weft/log.hpp"

#include <atomic>
#include <cstdio>

namespace weft {
namespace {

void to_stderr(LogLevel level, std::string_view text) {
  if (level == LogLevel::Critical) std::fprintf(stderr, "weft: %.*s\n", static_cast<int>(text.size()), text.data());
}

// Read by the asset threads while the main thread may set it.
std::atomic<LogSink> sink{&to_stderr};

}  // namespace

LogSink set_log_sink(LogSink replacement) { return sink.exchange(replacement ? replacement : &to_stderr); }

void log_line(LogLevel level, std::string_view text) { sink.load()(level, text); }

}  // namespace weft
