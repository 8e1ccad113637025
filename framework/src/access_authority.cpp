/*
 * Decides whether a caller may run a command and whether a URL lies inside a set of scopes. A
 * command without the plugin prefix is settled by one flag; a prefixed one goes through the
 * denials, then the grants, and is refused when no grant applies. An admission carries pointers
 * into the tables held here, so it must not outlive the authority that issued it. Command names
 * are looked up exactly, while labels and scope URLs go through the glob matcher.
 */
#include "weft/access_authority.hpp"

#include <algorithm>
#include <cctype>

namespace weft {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point: linear for the patterns used here, no recursion depth.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Lets the star cover nothing at first; each later mismatch returns here and gives it one
      // more character. With "a*c" and "abbc", mark starts at 1 and moves to 2, then 3, where "c"
      // fits.
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text used up is not enough: "ab?" fails on "ab" because a pattern character remains.
  return p == pattern.size();
}

// Lower-cases the scheme so "HTTP://x" is judged like "http://x"; the rest stays as written.
std::string with_lower_scheme(std::string_view url) {
  std::string out(url);
  auto colon = out.find(':');
  if (colon == std::string::npos) return out;
  // The cast matters because tolower is undefined for negative char values.
  for (std::size_t i = 0; i < colon; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out;
}

bool any_url_matches(const std::vector<ScopeValue>& values, std::string_view url) {
  return std::any_of(values.begin(), values.end(), [&](const ScopeValue& v) {
    // The shape is tested before the read, so an entry without a string "url" matches nothing.
    return v.is_object() && v.contains("url") && v["url"].is_string() &&
           glob_match(v["url"].get_ref<const std::string&>(), url);
  });
}

// Judges denials as well as grants. The origin must fit first, and own content never falls under a
// remote context, even if its URL would match.
bool grant_applies(const CommandGrant& grant, const Caller& caller) {
  bool origin_ok = std::visit(
      [&](const auto& ctx) {
        using T = std::decay_t<decltype(ctx)>;
        if constexpr (std::is_same_v<T, LocalContext>) {
          return caller.own_content;
        } else {
          return !caller.own_content && ctx.url.matches(caller.origin_url);
        }
      },
      grant.context);
  if (!origin_ok) return false;
  auto label_matches = [](const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const GlobPattern& g) { return g.matches(label); });
  };
  // One matching label is enough, webview or window; with both lists empty the entry applies to
  // nobody.
  return label_matches(grant.webview_patterns, caller.webview_label) ||
         label_matches(grant.window_patterns, caller.window_label);
}

// Needs a command that starts with the prefix. "plugin:store|get" gives "store"; without a "|" the
// whole rest is the namespace.
std::string_view namespace_of(std::string_view command) {
  auto rest = command.substr(kPluginPrefix.size());
  return rest.substr(0, rest.find('|'));
}

}  // namespace

bool GlobPattern::matches(std::string_view text) const { return glob_match(pattern_, text); }

std::string acl_refusal_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

AccessAuthority::AccessAuthority(PermissionManifests manifests, CommandGrants grants, CommandDenials denials,
                                 CommandScopeTable command_scopes, GlobalScopeTable global_scopes,
                                 bool app_commands_checked)
    : manifests_(std::move(manifests)),
      grants_(std::move(grants)),
      denials_(std::move(denials)),
      command_scopes_(std::move(command_scopes)),
      global_scopes_(std::move(global_scopes)),
      app_commands_checked_(app_commands_checked) {}

AccessDecision AccessAuthority::authorize(std::string_view command, const Caller& caller) const {
  if (!command.starts_with(kPluginPrefix)) {
    if (!app_commands_checked_) return Admission{};
    // No grant table exists for application commands, so a checked one can only be refused.
    return Refusal{acl_refusal_message(command)};
  }
  // Admitted before the tables are consulted, so no denial can affect it.
  if (command == kChannelFetchCommand) return Admission{};

  std::string key(command);
  // Denials come first, so one that applies outweighs every grant.
  if (auto denied = denials_.find(key); denied != denials_.end()) {
    for (const auto& d : denied->second)
      if (grant_applies(d, caller)) return Refusal{acl_refusal_message(command)};
  }
  auto granted = grants_.find(key);
  if (granted == grants_.end()) return Refusal{acl_refusal_message(command)};

  Admission admission;
  bool any = false;
  for (const auto& g : granted->second) {
    if (!grant_applies(g, caller)) continue;
    any = true;
    // Scopes of all applying grants are collected; a grant without one still admits.
    if (g.scope_ref) {
      if (auto s = command_scopes_.find(*g.scope_ref); s != command_scopes_.end())
        admission.command_scopes.push_back(&s->second);
    }
  }
  if (!any) return Refusal{acl_refusal_message(command)};
  if (auto global = global_scopes_.find(std::string(namespace_of(command))); global != global_scopes_.end())
    admission.global_scope = &global->second;
  return admission;
}

bool url_scope_admits(const std::vector<const AccessScope*>& scopes, std::string_view url) {
  const std::string normalized = with_lower_scheme(url);
  bool allowed = false;
  for (const AccessScope* s : scopes) {
    if (!s) continue;
    // A denial in a later scope overrides an earlier allow, so the loop can't stop at the first
    // match. An empty list admits nothing.
    if (any_url_matches(s->deny, normalized)) return false;
    allowed = allowed || any_url_matches(s->allow, normalized);
  }
  return allowed;
}

}  // namespace weft
