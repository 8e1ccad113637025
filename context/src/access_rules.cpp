/*
 * Turns the compiled-in rule tables into the authority that decides which commands the page may
 * call. The tables first become one manifest per service; each granted permission is then looked
 * up there and expanded into command grants and service-wide URL scopes. After that the grants
 * receive their window patterns, and single commands receive URL scopes of their own. The order
 * matters, because a command scope can only be attached to a grant that already exists. A name
 * that cannot be resolved throws std::logic_error instead of being skipped.
 */
#include "korth/access_rules.hpp"

#include <stdexcept>
#include <string>

#include "access_rules_data.hpp"

namespace korth {

namespace {

using namespace std::string_literals;

// Permission identifiers use hyphens where commands use underscores: "set_title" gives
// "set-title", and so "allow-set-title". The command keeps its own spelling in the grant key.
std::string permission_suffix(std::string_view command) {
  std::string s(command);
  for (auto& c : s)
    if (c == '_') c = '-';
  return s;
}

// Each URL becomes a separate scope value with the single field "url". An empty list gives an
// empty scope list.
std::vector<weft::ScopeValue> url_values(std::span<const std::string_view> urls) {
  std::vector<weft::ScopeValue> values;
  for (auto u : urls) values.push_back({{"url", std::string(u)}});
  return values;
}

weft::PermissionManifests build_manifests() {
  weft::PermissionManifests manifests;
  for (const auto& spec : access_data::services) {
    weft::ServiceManifest m;
    // Every service gets a default set, even an empty one, which is why the resolver can
    // dereference default_set without testing it.
    weft::PermissionSet defaults{"default", "", {}};
    for (auto member : spec.default_members) defaults.members.emplace_back(member);
    m.default_set = std::move(defaults);
    for (auto command : spec.commands) {
      auto suffix = permission_suffix(command);
      weft::PermissionEntry allow, deny;
      allow.identifier = "allow-" + suffix;
      allow.commands_allow = {std::string(command)};
      deny.identifier = "deny-" + suffix;
      deny.commands_deny = {std::string(command)};
      m.permissions.emplace(allow.identifier, std::move(allow));
      m.permissions.emplace(deny.identifier, std::move(deny));
    }
    // Extras carry URLs and no commands, so granting one widens the service's scope without making
    // a command callable.
    for (const auto& extra : spec.extras) {
      weft::PermissionEntry entry;
      entry.identifier = std::string(extra.identifier);
      entry.scope_allow = url_values(extra.scope_urls);
      m.permissions.emplace(entry.identifier, std::move(entry));
    }
    manifests.emplace(std::string(spec.ns), std::move(m));
  }
  return manifests;
}

// "core:window" is catalogued under that name and called as "plugin:window|...".
std::string call_namespace(std::string_view ns) { return std::string(ns.starts_with("core:") ? ns.substr(5) : ns); }

// Holds the manifests by reference and collects results across calls, so the manifests must stay
// alive and unmoved until the last grant call.
struct Resolver {
  const weft::PermissionManifests& manifests;
  weft::CommandGrants grants;
  weft::GlobalScopeTable global_scopes;

  void grant(std::string_view qualified) {
    // Splits at the last colon because a service name may contain one: "core:window:allow-close"
    // becomes "core:window" and "allow-close".
    auto colon = qualified.rfind(':');
    if (colon == std::string_view::npos)
      throw std::logic_error("access rules: unqualified permission "s + std::string(qualified));
    grant(qualified.substr(0, colon), qualified.substr(colon + 1));
  }

  void grant(std::string_view ns, std::string_view id) {
    auto m = manifests.find(std::string(ns));
    if (m == manifests.end()) throw std::logic_error("access rules: unknown service "s + std::string(ns));
    // A default set is expanded member by member. A member with a colon names its own service and
    // is split again; a bare one belongs to the service at hand.
    if (id == "default") {
      for (const auto& member : m->second.default_set->members) {
        if (member.find(':') != std::string::npos) grant(member);
        else grant(ns, member);
      }
      return;
    }
    auto p = m->second.permissions.find(std::string(id));
    if (p == m->second.permissions.end())
      throw std::logic_error("access rules: unknown permission "s + std::string(ns) + ":" + std::string(id));
    auto called = call_namespace(ns);
    for (const auto& command : p->second.commands_allow) {
      weft::CommandGrant g;
      g.context = weft::LocalContext{};
      g.window_patterns.emplace_back("main");
      // One grant per key: granting the same command twice must not widen or duplicate it.
      grants["plugin:" + called + "|" + command] = {std::move(g)};
    }
    // URLs are appended, so several scoped permissions of one service add up. They are filed under
    // the name used in calls, "window" for "core:window", to match the command keys.
    if (p->second.scope_allow) {
      auto& scope = global_scopes[called];
      scope.allow.insert(scope.allow.end(), p->second.scope_allow->begin(), p->second.scope_allow->end());
    }
  }
};

}  // namespace

std::shared_ptr<const weft::AccessAuthority> build_access_authority() {
  auto manifests = build_manifests();
  Resolver resolver{manifests, {}, {}};
  for (auto permission : access_data::grants) resolver.grant(permission);

  // Every grant carries the configured window patterns (each its own compiled copy).
  for (auto& [key, list] : resolver.grants)
    for (auto& g : list) {
      // Clearing first removes the "main" pattern set while resolving; otherwise it would remain
      // beside the configured windows.
      g.window_patterns.clear();
      for (auto w : access_data::grant_windows) g.window_patterns.emplace_back(std::string(w));
    }

  weft::CommandScopeTable command_scopes;
  // Keys are handed out from 1, one per command even where commands share a URL list: an entry
  // with two commands takes keys 1 and 2, each with its own copy of the URLs.
  std::uint64_t next_key = 1;
  for (const auto& scope : access_data::command_scopes) {
    for (auto command : scope.commands) {
      // The table already holds the "<ns>|<command>" form, so only the prefix is added. Its
      // namespace must be the one used in calls, without "core:", or the lookup finds nothing.
      auto found = resolver.grants.find("plugin:" + std::string(command));
      if (found == resolver.grants.end())
        throw std::logic_error("access rules: scope for ungranted command "s + std::string(command));
      command_scopes[next_key] = weft::AccessScope{url_values(scope.urls), {}};
      for (auto& g : found->second) g.scope_ref = next_key;
      ++next_key;
    }
  }

  // The tables are moved out, which leaves the resolver's reference pointing at a moved-from
  // object, so no permission may be granted after this point.
  return std::make_shared<const weft::AccessAuthority>(std::move(manifests), std::move(resolver.grants),
                                                       weft::CommandDenials{}, std::move(command_scopes),
                                                       std::move(resolver.global_scopes), false);
}

}  // namespace korth
