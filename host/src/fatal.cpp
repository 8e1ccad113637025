/*
 * Joins the line before writing it, then flushes stdio explicitly, because _Exit need not do so.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korth {

void fatal_error(std::string_view message, std::string_view cause) {
  std::string line(message);
  if (!cause.empty()) line.append(": ").append(cause);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(nullptr);
  std::_Exit(kFatalExitCode);
}

}  // namespace korth
