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

// Every provider the server knows, each with `models`; `connected` is filled by the caller. Release
// dates are counted back from today, so the same models stay recent or old whenever this runs.
json providers();
json default_models();
// Sign-in methods by provider; a provider missing here is connected with an API key.
json auth_methods();
// The OAuth answer for one provider's method index, or null when that method is not an OAuth one.
json oauth_method(const std::string& provider_id, int index);
inline constexpr const char* kOAuthCode = "ZELVO-1234";
// An "auto" sign-in completes this long after its callback is called, as if the user confirmed it
// in a browser meanwhile.
inline constexpr int kAutoSignInDelayMs = 1500;
// The provider whose "auto" sign-in is never confirmed: its callback fails after the delay.
inline constexpr const char* kUnconfirmedProvider = "github-copilot";

json agents();
json commands();
json config();
json default_mcp();
json lsp();

}  // namespace zelvo::catalog
