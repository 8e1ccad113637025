// The page's access rules as compiled-in tables, generated from access/rules.txt at build time.
#pragma once

#include <span>
#include <string_view>

namespace korth::access_data {

struct ExtraPermission {
  std::string_view identifier;
  std::span<const std::string_view> scope_urls;
};

struct ServiceSpec {
  std::string_view ns;
  std::span<const std::string_view> commands;
  std::span<const ExtraPermission> extras;
  std::span<const std::string_view> default_members;
};

struct ScopeSpec {
  std::span<const std::string_view> commands;  // "<ns>|<command>", one scope key each
  std::span<const std::string_view> urls;
};

extern const std::span<const ServiceSpec> services;
extern const std::span<const std::string_view> grant_windows;
extern const std::span<const std::string_view> grants;
extern const std::span<const ScopeSpec> command_scopes;

}  // namespace korth::access_data
