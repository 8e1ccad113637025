// The run-time authority that admits or refuses every "plugin:<namespace>|<command>" call a page makes,
// and hands the admitted call's URL scopes to the service.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace weft {

// The one "plugin:" command that needs no grant: the bridge's own fetch of large channel payloads.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__weft_channel|fetch";

// A structured value as a service's scope reads it; every value here is {"url": "<pattern>"}.
using ScopeValue = nlohmann::json;

struct AccessScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // in the order the service declares them
};

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> commands_allow;  // bare command names
  std::vector<std::string> commands_deny;
  std::optional<std::string> description;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
};

struct ServiceManifest {
  std::optional<PermissionSet> default_set;
  std::optional<ScopeValue> global_scope_schema;
  std::map<std::string, PermissionEntry> permissions;
  std::map<std::string, PermissionSet> permission_sets;
};

using PermissionManifests = std::map<std::string, ServiceManifest>;

// Shell-style glob over labels and URLs: '*' any run of characters, '?' one character.
class GlobPattern {
 public:
  explicit GlobPattern(std::string pattern) : pattern_(std::move(pattern)) {}
  bool matches(std::string_view text) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
};

struct LocalContext {};
struct RemoteContext {
  GlobPattern url;
};
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

struct CommandGrant {
  ExecutionContext context = LocalContext{};
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_ref;
};

using CommandGrants = std::map<std::string, std::vector<CommandGrant>>;
using CommandDenials = std::map<std::string, std::vector<CommandGrant>>;
using CommandScopeTable = std::map<std::uint64_t, AccessScope>;
using GlobalScopeTable = std::map<std::string, AccessScope>;

// Who is calling: filled in by the bridge for each page call.
struct Caller {
  std::string_view window_label;
  std::string_view webview_label;
  bool own_content = false;     // the calling document is the app's own content
  std::string_view origin_url;  // main-frame URL of the calling document
};

// An admitted call and the scopes its service must apply. Pointers into the authority, which outlives every call.
struct Admission {
  std::vector<const AccessScope*> command_scopes;
  const AccessScope* global_scope = nullptr;
};

struct Refusal {
  std::string message;
};

using AccessDecision = std::variant<Admission, Refusal>;

class AccessAuthority {
 public:
  AccessAuthority(PermissionManifests manifests, CommandGrants grants, CommandDenials denials,
                  CommandScopeTable command_scopes, GlobalScopeTable global_scopes, bool app_commands_checked);

  // Decides one "plugin:" call. Names without that prefix are application commands and admitted
  // unchecked unless app_commands_checked is set.
  AccessDecision authorize(std::string_view command, const Caller& caller) const;

  const PermissionManifests& manifests() const { return manifests_; }
  const CommandGrants& grants() const { return grants_; }
  const CommandDenials& denials() const { return denials_; }
  const CommandScopeTable& command_scopes() const { return command_scopes_; }
  const GlobalScopeTable& global_scopes() const { return global_scopes_; }
  bool app_commands_checked() const { return app_commands_checked_; }

 private:
  PermissionManifests manifests_;
  CommandGrants grants_;
  CommandDenials denials_;
  CommandScopeTable command_scopes_;
  GlobalScopeTable global_scopes_;
  bool app_commands_checked_;
};

// True when the scopes admit `url`: some allow value's "url" pattern matches and no deny value's does.
// The scheme is compared without regard to case. No scopes at all admits nothing.
bool url_scope_admits(const std::vector<const AccessScope*>& scopes, std::string_view url);

std::string acl_refusal_message(std::string_view command);  // "Command {} not allowed by ACL"

}  // namespace weft
