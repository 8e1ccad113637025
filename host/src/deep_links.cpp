/*
 * Keeps the arguments with the link prefix, duplicates included; without a match the list is
 * empty.
 */
#include "deep_links.hpp"

namespace korth {

std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const auto& argument : arguments)
    if (argument.starts_with("zelvo://")) links.push_back(argument);
  return links;
}

}  // namespace korth
