/*
 * Builds the fixed JSON tables that the server offers: providers and their models, sign-in
 * methods, agents, commands, configuration and service states. Each call builds a new value, so a
 * caller may change its copy freely. The tables refer to one another by id: default_models, agents
 * and config name models from providers, and oauth_method takes a position in the lists of
 * auth_methods. Changing an id or an order in one table therefore means checking the others.
 */
#include "catalog.hpp"

#include <chrono>
#include <cstdio>

namespace zelvo::catalog {
namespace {

// An ISO date this many days before today.
std::string days_ago(int days) {
  // The clock is cut to whole UTC days before subtracting, and the calendar type takes care of
  // month lengths: 20 days before 2025-03-05 is 2025-02-13. Counting from today keeps the age of
  // each model the same whenever the server runs.
  auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) - std::chrono::days(days);
  std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// The other prices follow from the input price: 3 gives 12 for output, 0.3 for cache reads and 3
// for cache writes, and 0 makes the model free throughout. The capabilities and the output limit
// are the same for every model.
json model(const std::string& id, const std::string& name, const std::string& family, const std::string& released,
           double input_cost, int context, const std::string& status = "active") {
  json m = {{"id", id},
            {"name", name},
            {"release_date", released},
            {"status", status},
            {"attachment", true},
            {"reasoning", true},
            {"tool_call", true},
            {"cost",
             {{"input", input_cost},
              {"output", input_cost * 4},
              {"cache_read", input_cost / 10},
              {"cache_write", input_cost}}},
            {"limit", {{"context", context}, {"output", 32000}}}};
  // A model without a family lacks the key, so readers must not assume that it is there.
  if (!family.empty()) m["family"] = family;
  return m;
}

// Each name serves both as the key and as the setting: "low" becomes {"low": {"reasoningEffort":
// "low"}}.
json efforts(std::initializer_list<const char*> names) {
  json out = json::object();
  for (const char* name : names) out[name] = {{"reasoningEffort", name}};
  return out;
}

// Takes the models as a list and stores them as an object keyed by id. A repeated id would keep
// only the last model, and the object is ordered by key, not by the order of the list.
json provider(const std::string& id, const std::string& name, const std::string& source, json env, json models) {
  json by_id = json::object();
  for (auto& m : models) by_id[m["id"].get<std::string>()] = m;
  return {{"id", id}, {"name", name}, {"source", source}, {"env", std::move(env)}, {"models", std::move(by_id)}};
}

}  // namespace

// The order of the returned list is the order written in the last statement, with the built-in
// provider first. Only models that are given "variants" here have that key.
json providers() {
  // The built-in provider of the scripted agent: always connected.
  auto scripted_model = model("scripted", "Scripted Agent (latest)", "scripted", days_ago(20), 0, 200000);
  scripted_model["variants"] = efforts({"low", "medium", "high"});
  json scripted =
      provider(kScriptedProvider, "Zelvo Scripted", "custom", json::array(),
               {scripted_model, model("scripted-mini", "Scripted Mini", "scripted", days_ago(90), 0, 64000)});
  // The free gateway, with one paid model, so that a connection to it counts as a paid one.
  json quenra = provider("quenra", "Quenra", "api", json::array(),
                         {model("big-pickle", "Big Pickle", "pickle", days_ago(30), 0, 200000),
                          model("grok-code", "Grok Code Fast", "grok", days_ago(60), 0, 256000),
                          model("quenra-pro", "Quenra Pro (latest)", "quenra-pro", days_ago(10), 2.5, 400000)});
  auto sonnet = model("claude-sonnet-4-5", "Claude Sonnet 4.5 (latest)", "claude-sonnet", days_ago(45), 3, 200000);
  sonnet["variants"] = efforts({"low", "high"});
  // The last of these models is the only one in the whole table whose status is not "active", so
  // it is the one that shows how a deprecated model is handled.
  json anthropic = provider(
      "anthropic", "Anthropic", "api", {"ANTHROPIC_API_KEY"},
      {sonnet, model("claude-sonnet-4", "Claude Sonnet 4", "claude-sonnet", days_ago(120), 3, 200000),
       model("claude-opus-4-1", "Claude Opus 4.1", "claude-opus", days_ago(100), 15, 200000),
       model("claude-3-7-sonnet", "Claude Sonnet 3.7", "claude-sonnet", days_ago(300), 3, 200000),
       model("claude-3-5-haiku", "Claude Haiku 3.5", "claude-haiku", days_ago(420), 0.8, 200000, "deprecated")});
  auto gpt5 = model("gpt-5", "GPT-5", "gpt", days_ago(40), 1.25, 400000);
  gpt5["variants"] = efforts({"minimal", "low", "medium", "high"});
  // The last model has a release date that is no date, and no family. Code that sorts by age or
  // groups by family has to cope with both.
  json openai = provider("openai", "OpenAI", "api", {"OPENAI_API_KEY"},
                         {gpt5, model("gpt-5-mini", "GPT-5 Mini", "gpt-mini", days_ago(40), 0.25, 400000),
                          model("gpt-4-1", "GPT-4.1", "gpt", days_ago(240), 2, 1000000),
                          model("o-legacy", "OpenAI Legacy Preview", "", "not a date", 1, 128000)});
  // Two of these models share the family "gemini-pro" and are 150 and 500 days old, so a family
  // alone does not identify a model.
  json google = provider("google", "Google", "api", {"GEMINI_API_KEY"},
                         {model("gemini-2-5-pro", "Gemini 2.5 Pro", "gemini-pro", days_ago(150), 1.25, 1000000),
                          model("gemini-2-5-flash", "Gemini 2.5 Flash", "gemini-flash", days_ago(150), 0.3, 1000000),
                          model("gemini-1-5-pro", "Gemini 1.5 Pro", "gemini-pro", days_ago(500), 1.25, 2000000)});
  // There is no environment variable to list here, which fits auth_methods, where this provider
  // has only an OAuth sign-in.
  json copilot = provider("github-copilot", "GitHub Copilot", "api", json::array(),
                          {model("copilot-gpt-5", "GPT-5 (Copilot)", "gpt", days_ago(40), 0, 128000)});
  json openrouter = provider("openrouter", "OpenRouter", "api", {"OPENROUTER_API_KEY"},
                             {model("openrouter-auto", "Auto Router", "", days_ago(30), 0, 2000000)});
  json mistral = provider("mistral", "Mistral", "api", {"MISTRAL_API_KEY"},
                          {model("devstral-medium", "Devstral Medium", "devstral", days_ago(70), 0.4, 128000),
                           model("codestral", "Codestral (latest)", "codestral", days_ago(200), 0.3, 256000)});
  return json::array({scripted, quenra, anthropic, openai, google, copilot, openrouter, mistral});
}

// Maps each provider id to a plain model id, which must exist under that provider in providers().
// The default need not be the newest: for "quenra" it is a free model although the paid one is
// more recent.
json default_models() {
  return json{{kScriptedProvider, "scripted"},    {"quenra", "big-pickle"},
              {"anthropic", "claude-sonnet-4-5"}, {"openai", "gpt-5"},
              {"google", "gemini-2-5-pro"},       {"github-copilot", "copilot-gpt-5"},
              {"openrouter", "openrouter-auto"},  {"mistral", "devstral-medium"}};
}

// The position of a method in its list is the index that oauth_method expects, so reordering a
// list changes what an index means. Providers without an entry offer no sign-in method here.
json auth_methods() {
  return json{{"anthropic", json::array({{{"type", "oauth"}, {"label", "Claude Pro/Max"}},
                                         {{"type", "api"}, {"label", "Manually enter API Key"}}})},
              {"openai", json::array({{{"type", "oauth"}, {"label", "ChatGPT Plus/Pro"}},
                                      {{"type", "api"}, {"label", "Manually enter API Key"}}})},
              {"github-copilot", json::array({{{"type", "oauth"}, {"label", "Login with GitHub"}}})}};
}

// Returns what a client needs to begin an OAuth sign-in, or JSON null when the index does not name
// such a method. ("openai", 0) gives an answer, while ("openai", 1) is the API key entry and
// ("google", 0) has no list, so both give null.
json oauth_method(const std::string& provider_id, int index) {
  auto methods = auth_methods();
  // The order of these tests matters: indexing a missing provider would add it to the object as
  // null, and the position must be known to be in range before its type is read.
  if (!methods.contains(provider_id) || index < 0 || index >= static_cast<int>(methods[provider_id].size()) ||
      methods[provider_id][index]["type"] != "oauth") {
    return nullptr;
  }
  // With the method "code" the user brings back a code to paste, and the instructions already
  // contain the expected one. The "auto" sign-ins below ask for nothing to be pasted here.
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
  // Reached only for "github-copilot", the one remaining provider with an OAuth entry. Another
  // provider given one in auth_methods needs its own branch above, or it would receive these
  // GitHub instructions.
  return json{
      {"url", "https://example.invalid/oauth/github"}, {"method", "auto"}, {"instructions", "Device code: GH-0042"}};
}

// Optional keys differ between the entries: only "build" names a model, and only "build" and
// "plan" carry permissions, so readers must allow for their absence. "title" is a primary agent
// but hidden, so a list of agents to choose from has to look at both "mode" and "hidden".
json agents() {
  json scripted_model = {{"providerID", kScriptedProvider}, {"modelID", "scripted"}};
  return json::array({
      {{"name", "build"},
       {"description", "Does the work: reads, edits and runs."},
       {"mode", "primary"},
       {"hidden", false},
       {"builtIn", true},
       {"model", scripted_model},
       {"permission", {{"edit", "ask"}}},
       {"options", json::object()}},
      {{"name", "plan"},
       {"description", "Plans without changing files."},
       {"mode", "primary"},
       {"hidden", false},
       {"builtIn", true},
       {"permission", {{"edit", "deny"}}},
       {"options", json::object()}},
      {{"name", "explore"},
       {"description", "Searches the code base for a task."},
       {"mode", "subagent"},
       {"hidden", false},
       {"builtIn", true},
       {"options", json::object()}},
      {{"name", "title"},
       {"description", "Names sessions."},
       {"mode", "primary"},
       {"hidden", true},
       {"builtIn", true},
       {"options", json::object()}},
  });
}

// $ARGUMENTS is left in the template as plain text; nothing here fills it in.
json commands() {
  return json::array({
      {{"name", "new"}, {"description", "Start a new session"}, {"template", ""}},
      {{"name", "compact"}, {"description", "Summarize the session to save context"}, {"template", ""}},
      {{"name", "review"},
       {"description", "Review the changes of this session"},
       {"template", "Review the changes: $ARGUMENTS"}},
      {{"name", "listings"}, {"description", "Show the newest real-estate listings"}, {"template", ""}},
      {{"name", "customers"}, {"description", "Show the newest customers"}, {"template", ""}},
  });
}

// The model is one "provider/model" text here, whereas agents() gives the two ids in separate
// fields. The "mcp" object is empty although default_mcp lists servers, so the states of those
// have to be read through App::mcp.
json config() {
  return json{{"$schema", "https://example.invalid/config.json"},
              {"model", std::string(kScriptedProvider) + "/scripted"},
              {"permission", {{"edit", "ask"}, {"bash", "allow"}}},
              {"share", "disabled"},
              {"agent", json::object()},
              {"mcp", json::object()}};
}

// Used by App::mcp until a value has been stored. The four servers each show a different status,
// and only the failed one has an "error" text.
json default_mcp() {
  return json{{"docs", {{"status", "connected"}}},
              {"browser", {{"status", "failed"}, {"error", "Connection refused: the browser bridge is not running"}}},
              {"github", {{"status", "needs_auth"}}},
              {"notes", {{"status", "disabled"}}}};
}

// One server is connected and one is in error; unlike in default_mcp, the failing entry carries no
// message.
json lsp() {
  return json::array({{{"id", "typescript"}, {"name", "TypeScript"}, {"root", "."}, {"status", "connected"}},
                      {{"id", "clangd"}, {"name", "clangd"}, {"root", "."}, {"status", "error"}}});
}

}  // namespace zelvo::catalog
