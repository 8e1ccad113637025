/*
 * Splits the kernel's NUL-separated copy of the command line into strings and looks for exact
 * switches in it.
 */
#include "process_args.hpp"

#include <fstream>
#include <iterator>

namespace weft::detail {

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    // A last argument without a closing NUL still counts.
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return args;
}

bool has_switch(const std::vector<std::string>& args, std::string_view name) {
  // Entry 0 is the program's own name, not a switch.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == name) return true;
  }
  return false;
}

}  // namespace weft::detail
