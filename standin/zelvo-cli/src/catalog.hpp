#pragma once
#include <nlohmann/json.hpp>
#include <string>

// The fixed things the scripted server offers: providers and their models, agents, commands,
// MCP servers and language servers.
namespace zelvo::catalog {

using json = nlohmann::json;

// The stand-in reports the app's own version, so an installed copy of it is never "older".
inline constexpr const char* kVersion = ZELVO_VERSION;
inline constexpr const char* kScriptedProvider = "zelvo";

// Every provider the server knows, each with `models`; `connected` is filled by the caller.
json providers();
json default_models();
json auth_methods();
// The OAuth answer for one provider's method index, or null when there is none.
json oauth_method(const std::string& provider_id, int index);
inline constexpr const char* kOAuthCode = "ZELVO-1234";

json agents();
json commands();
json config();
json default_mcp();
json lsp();

}  // namespace zelvo::catalog
