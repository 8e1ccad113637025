#include "catalog.hpp"

namespace zelvo::catalog {
namespace {

json model(const std::string& id, const std::string& name, const std::string& family, const std::string& released,
           double input_cost, int context, const std::string& status = "active") {
  return json{{"id", id},
              {"name", name},
              {"family", family},
              {"release_date", released},
              {"status", status},
              {"attachment", true},
              {"reasoning", true},
              {"tool_call", true},
              {"cost", {{"input", input_cost}, {"output", input_cost * 4}, {"cache_read", input_cost / 10}, {"cache_write", input_cost}}},
              {"limit", {{"context", context}, {"output", 32000}}}};
}

}  // namespace

json providers() {
  json scripted = {{"id", kScriptedProvider},
                   {"name", "Zelvo Scripted"},
                   {"source", "custom"},
                   {"env", json::array()},
                   {"models",
                    {{"scripted", model("scripted", "Scripted Agent (latest)", "scripted", "2026-09-01", 0, 200000)},
                     {"scripted-mini", model("scripted-mini", "Scripted Mini", "scripted", "2026-06-01", 0, 64000)}}}};
  scripted["models"]["scripted"]["variants"] = {{"high", {{"reasoningEffort", "high"}}}, {"low", {{"reasoningEffort", "low"}}}};
  json anthropic = {{"id", "anthropic"},
                    {"name", "Anthropic"},
                    {"source", "api"},
                    {"env", {"ANTHROPIC_API_KEY"}},
                    {"models",
                     {{"claude-sonnet-4-5", model("claude-sonnet-4-5", "Claude Sonnet 4.5 (latest)", "claude-sonnet", "2026-09-29", 3, 200000)},
                      {"claude-3-5-haiku", model("claude-3-5-haiku", "Claude Haiku 3.5", "claude-haiku", "2024-10-22", 0.8, 200000, "deprecated")}}}};
  json openai = {{"id", "openai"},
                 {"name", "OpenAI"},
                 {"source", "api"},
                 {"env", {"OPENAI_API_KEY"}},
                 {"models", {{"gpt-5", model("gpt-5", "GPT-5", "gpt", "2026-08-07", 1.25, 400000)}}}};
  return json::array({scripted, anthropic, openai});
}

json default_models() {
  return json{{kScriptedProvider, "scripted"}, {"anthropic", "claude-sonnet-4-5"}, {"openai", "gpt-5"}};
}

json auth_methods() {
  return json{{"anthropic", json::array({{{"type", "oauth"}, {"label", "Claude Pro/Max"}}, {{"type", "api"}, {"label", "Manually enter API Key"}}})},
              {"openai", json::array({{{"type", "oauth"}, {"label", "ChatGPT Plus/Pro"}}, {{"type", "api"}, {"label", "Manually enter API Key"}}})}};
}

json oauth_method(const std::string& provider_id, int index) {
  if (index != 0) return nullptr;
  if (provider_id == "anthropic") {
    return json{{"url", "https://example.invalid/oauth/anthropic"},
                {"method", "code"},
                {"instructions", std::string("Paste the authorization code here: ") + kOAuthCode}};
  }
  if (provider_id == "openai") {
    return json{{"url", "https://example.invalid/oauth/openai"},
                {"method", "auto"},
                {"instructions", "Enter this code in your browser to confirm the sign-in: ZELVO-5678"}};
  }
  return nullptr;
}

json agents() {
  json scripted_model = {{"providerID", kScriptedProvider}, {"modelID", "scripted"}};
  return json::array({
      {{"name", "build"}, {"description", "Does the work: reads, edits and runs."}, {"mode", "primary"}, {"hidden", false}, {"builtIn", true}, {"model", scripted_model}, {"permission", {{"edit", "ask"}}}, {"options", json::object()}},
      {{"name", "plan"}, {"description", "Plans without changing files."}, {"mode", "primary"}, {"hidden", false}, {"builtIn", true}, {"permission", {{"edit", "deny"}}}, {"options", json::object()}},
      {{"name", "explore"}, {"description", "Searches the code base for a task."}, {"mode", "subagent"}, {"hidden", false}, {"builtIn", true}, {"options", json::object()}},
      {{"name", "title"}, {"description", "Names sessions."}, {"mode", "primary"}, {"hidden", true}, {"builtIn", true}, {"options", json::object()}},
  });
}

json commands() {
  return json::array({
      {{"name", "new"}, {"description", "Start a new session"}, {"template", ""}},
      {{"name", "compact"}, {"description", "Summarize the session to save context"}, {"template", ""}},
      {{"name", "review"}, {"description", "Review the changes of this session"}, {"template", "Review the changes: $ARGUMENTS"}},
  });
}

json config() {
  return json{{"$schema", "https://example.invalid/config.json"},
              {"model", std::string(kScriptedProvider) + "/scripted"},
              {"permission", {{"edit", "ask"}, {"bash", "allow"}}},
              {"share", "disabled"},
              {"agent", json::object()},
              {"mcp", json::object()}};
}

json default_mcp() {
  return json{{"docs", {{"status", "connected"}}},
              {"browser", {{"status", "failed"}, {"error", "Connection refused: the browser bridge is not running"}}},
              {"github", {{"status", "needs_auth"}}},
              {"notes", {{"status", "disabled"}}}};
}

json lsp() {
  return json::array({{{"id", "typescript"}, {"name", "TypeScript"}, {"root", "."}, {"status", "connected"}},
                      {{"id", "clangd"}, {"name", "clangd"}, {"root", "."}, {"status", "error"}}});
}

}  // namespace zelvo::catalog
