// Where the framework's diagnostic lines go. Code that knows no toolkit writes them here; the GTK
// backend hands them to GLib's log, so they reach the terminal or the journal as the toolkit's own do.
#pragma once

#include <string_view>

namespace weft {

enum class LogLevel { Debug, Critical };

// Until a sink is set, critical lines go to stderr and debug lines nowhere.
using LogSink = void (*)(LogLevel level, std::string_view text);

// Answers the sink it replaces, so a test can put it back.
LogSink set_log_sink(LogSink sink);
void log_line(LogLevel level, std::string_view text);

}  // namespace weft
