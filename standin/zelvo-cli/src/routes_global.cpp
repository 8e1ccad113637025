/*
 * Registers the operations that concern the server and its working directories as a whole:
 * projects, providers and their sign-in, MCP servers, file lookup and worktrees. Many reads hand
 * back tables from `catalog` or state held by `App`. A change checks its input first, alters a
 * copy, writes that back through `App` or its store and, for projects, then sends an event. The
 * handlers keep a reference to `app`, which must outlive the router. All of them run as quick
 * routes except the file search, so they must not wait or sleep.
 */
#include <filesystem>

#include "body_fields.hpp"
#include "catalog.hpp"
#include "files.hpp"
#include "ids.hpp"
#include "routes.hpp"
#include "workspace.hpp"

namespace zelvo {
namespace fs = std::filesystem;

namespace {

json provider_list(App& app) {
  auto connected = app.connected_providers();
  return json{{"all", catalog::providers()}, {"connected", connected}, {"default", catalog::default_models()}};
}

bool known_provider(const std::string& id) {
  for (const auto& p : catalog::providers()) {
    if (p["id"] == id) return true;
  }
  return false;
}

void require_provider(const std::string& id) {
  if (!known_provider(id)) throw not_found("Provider \"" + id + "\" is not known. Pick one from the provider list.");
}

// Gives back the whole table, not the one entry, because callers change an entry and pass the full
// table to `set_mcp`. The throw for an unknown name means their assignment replaces an entry and
// never adds a server.
json mcp_entry(App& app, const std::string& name) {
  auto all = app.mcp();
  if (!all.contains(name))
    throw not_found("MCP server \"" + name + "\" is not configured. Add it to the configuration first.");
  return all;
}

// The index of the provider's sign-in method; one past any provider's methods when out of range, which
// names no method.
int sign_in_method(const json& body) {
  auto index = body_field::whole(body, "method", 0);
  // The range is checked before the cast, so a number too wide for an int cannot wrap round to a
  // real method. Both -1 and 1001 become 1000.
  return index < 0 || index > 1000 ? 1000 : static_cast<int>(index);
}

}  // namespace

void add_global_routes(Router& r, App& app) {
  r.add("GET", "/global/health", [](const Request&) {
    return Response::of({{"healthy", true}, {"version", catalog::kVersion}});
  });
  r.add("POST", "/global/dispose", [&app](const Request&) {
    app.emit_global("global.disposed", json::object());
    return Response::of(true);
  });
  r.add("POST", "/instance/dispose", [&app](const Request& q) {
    app.emit(q.directory, "server.instance.disposed", {{"directory", q.directory}});
    return Response::of(true);
  });

  r.add("GET", "/project", [&app](const Request& q) {
    // The result is dropped. The call comes first so that whatever it records for this folder is
    // in the list read after it.
    app.project_for(q.directory);
    return Response::of(app.store().projects());
  });
  r.add("GET", "/project/current", [&app](const Request& q) { return Response::of(app.project_for(q.directory)); });
  r.add("PATCH", "/project/{projectID}", [&app](const Request& q) {
    auto project = app.store().project(q.param("projectID"));
    if (!project) throw not_found("Project " + q.param("projectID") + " does not exist.");
    auto body = q.body_json();
    // Both fields are checked before either is written, so a bad icon does not leave a new name
    // behind. A missing field keeps its value, while null is refused because it is neither a text
    // nor an object. The update time moves even when the body names no field.
    if (body.contains("name") && !body["name"].is_string()) throw bad_request("A project name must be a text.");
    if (body.contains("icon") && !body["icon"].is_object()) throw bad_request("A project icon must be an object.");
    if (body.contains("name")) (*project)["name"] = body["name"];
    if (body.contains("icon")) (*project)["icon"] = body["icon"];
    (*project)["time"]["updated"] = now_ms();
    app.store().put_project(*project);
    app.emit_global("project.updated", *project);
    return Response::of(*project);
  });

  r.add("GET", "/path", [&app](const Request& q) {
    return Response::of({{"state", app.options().state_dir},
                         {"config", app.options().home + "/.config/zelvo"},
                         {"worktree", workspace::project_root(q.directory)},
                         {"directory", q.directory},
                         {"home", app.options().home}});
  });
  r.add("GET", "/vcs", [&app](const Request& q) {
    app.watch_branch(q.directory);
    return Response::of(workspace::vcs(q.directory));
  });
  r.add("GET", "/config", [](const Request&) { return Response::of(catalog::config()); });
  r.add("GET", "/config/providers", [&app](const Request&) {
    return Response::of({{"providers", catalog::providers()}, {"default", catalog::default_models()}});
  });

  r.add("GET", "/provider", [&app](const Request&) { return Response::of(provider_list(app)); });
  r.add("GET", "/provider/auth", [](const Request&) { return Response::of(catalog::auth_methods()); });
  r.add("POST", "/provider/{providerID}/oauth/authorize", [](const Request& q) {
    require_provider(q.param("providerID"));
    // This step only looks the method up and returns it. The provider becomes connected in the
    // callback route, which is sent the method index again.
    auto method = catalog::oauth_method(q.param("providerID"), sign_in_method(q.body_json()));
    if (method.is_null()) throw bad_request("Provider \"" + q.param("providerID") + "\" has no such sign-in method.");
    return Response::of(method);
  });
  r.add("POST", "/provider/{providerID}/oauth/callback", [&app](const Request& q) {
    auto provider = q.param("providerID");
    require_provider(provider);
    auto body = q.body_json();
    auto method = catalog::oauth_method(provider, sign_in_method(body));
    if (method.is_null()) throw bad_request("Provider \"" + provider + "\" has no such sign-in method.");
    // A "code" method is settled at once; any other kind takes the delayed path below. A wrong
    // code throws before the provider's state is touched.
    if (method["method"] == "code") {
      if (body_field::text(body, "code") != catalog::kOAuthCode) {
        throw ApiError(400, "ProviderAuthError", "The authorization code is not valid. Copy the code again and retry.",
                       {{"providerID", provider}});
      }
      app.set_provider_connected(provider, "oauth", true);
      return Response::of(true);
    }
    // "auto": the answer comes once the user has confirmed in the browser, which takes a moment here.
    Response later;
    // The refusal is built as a response rather than thrown, because `dispatch` makes a fresh
    // response from an exception and the delay set below would be lost.
    if (provider == catalog::kUnconfirmedProvider) {
      later = error_response(ApiError(400, "ProviderAuthError",
                                      "The sign-in was not confirmed in the browser. Start it again.",
                                      {{"providerID", provider}}));
    } else {
      // The provider is connected now, ahead of the delayed answer, so a provider list fetched in
      // the meantime can already show it.
      app.set_provider_connected(provider, "oauth", true);
      later = Response::of(true);
    }
    // The wait travels with the response instead of being slept here, which would hold up the I/O
    // thread. Success and refusal are delayed alike.
    later.delay_ms = catalog::kAutoSignInDelayMs;
    return later;
  });
  r.add("PUT", "/auth/{providerID}", [&app](const Request& q) {
    auto provider = q.param("providerID");
    require_provider(provider);
    auto body = q.body_json();
    auto type = body_field::text(body, "type", "api");
    if (type != "api" && type != "oauth") throw bad_request("Unknown credential type \"" + type + "\". Use \"api\".");
    // An empty key with type "api" marks the provider as not connected, whereas "oauth" connects
    // it without a key.
    auto key = body_field::text(body, "key");
    if (provider == catalog::kScriptedProvider) {
      throw bad_request("The scripted provider is built into this server and is always connected.");
    }
    // The key itself is neither logged nor stored: only that the provider is connected.
    app.set_provider_connected(provider, type, !key.empty() || type == "oauth");
    return Response::of(true);
  });

  r.add("GET", "/agent", [](const Request&) { return Response::of(catalog::agents()); });
  r.add("GET", "/command", [](const Request&) { return Response::of(catalog::commands()); });
  r.add("GET", "/lsp", [](const Request&) { return Response::of(catalog::lsp()); });
  r.add("GET", "/formatter", [](const Request&) { return Response::of(json::array()); });

  r.add("GET", "/mcp", [&app](const Request&) { return Response::of(app.mcp()); });
  r.add("POST", "/mcp/{name}/connect", [&app](const Request& q) {
    auto name = q.param("name");
    auto all = mcp_entry(app, name);
    if (name == "browser") {
      // The failed state is stored before the throw, so a later GET of "/mcp" shows it along with
      // the error text.
      all[name] = {{"status", "failed"}, {"error", "Connection refused: the browser bridge is not running"}};
      app.set_mcp(all);
      throw ApiError(400, "MCPFailed", "MCP server \"" + name + "\" failed to connect.", {{"name", name}});
    }
    // The answer below is true even when the new state is "needs_auth"; a caller learns the actual
    // state from GET "/mcp".
    all[name] = name == "github" ? json{{"status", "needs_auth"}} : json{{"status", "connected"}};
    app.set_mcp(all);
    return Response::of(true);
  });
  r.add("POST", "/mcp/{name}/disconnect", [&app](const Request& q) {
    auto name = q.param("name");
    auto all = mcp_entry(app, name);
    // The whole entry is replaced, so an error text left by a failed connect goes away too.
    all[name] = {{"status", "disabled"}};
    app.set_mcp(all);
    return Response::of(true);
  });

  // A walk of a large tree reads many folders and files: off the thread that serves every connection.
  r.add(
      "GET", "/find/file",
      [](const Request& q) {
        std::size_t limit = 50;
        if (!q.query_value("limit").empty()) {
          try {
            limit = std::stoul(q.query_value("limit"));
          } catch (const std::exception&) {
            throw bad_request("Query parameter \"limit\" must be a number.");
          }
        }
        bool dirs = q.query_value("dirs") == "true" || q.query_value("type") == "directory";
        // The limit is capped here, so a request for 5000 asks the walk for 1000 paths; without a
        // limit it asks for 50.
        auto found = files::find(q.directory, q.query_value("query"), dirs, std::min<std::size_t>(limit, 1000));
        // With "dirs=true" alone the result stays as found, while "type=directory" also drops each
        // path that does not end in "/". Reading the last character relies on `files::find` giving
        // no empty path.
        if (q.query_value("type") == "directory")
          std::erase_if(found, [](const std::string& p) { return p.back() != '/'; });
        return Response::of(found);
      },
      Work::Search);
  r.add("GET", "/file", [](const Request& q) { return Response::of(files::list(q.directory, q.query_value("path"))); });
  r.add("GET", "/file/content", [&app](const Request& q) {
    if (q.query_value("path").empty()) throw bad_request("Name the file to read in the \"path\" query parameter.");
    auto content = files::read(q.directory, q.query_value("path"));
    // The watch comes after the read, so a read that throws leaves no watch behind.
    app.watch_file(q.directory, q.query_value("path"));
    return Response::of(std::move(content));
  });
  r.add("GET", "/file/status", [](const Request&) { return Response::of(json::array()); });

  r.add("POST", "/experimental/worktree", [&app](const Request& q) {
    auto body = q.body_json();
    auto name = body_field::text(body, "name");
    // The first three characters of the generated id are skipped and up to twelve of the rest
    // follow "wt-". The result goes through the same checks as a name that was sent.
    if (name.empty()) name = "wt-" + ids::ascending("wt").substr(3, 12);
    for (char c : name) {
      // The name becomes one folder of the path below, so a slash must not get in. The cast
      // matters because `std::isalnum` is undefined for negative values, which the bytes of
      // non-ASCII text can be.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
        throw bad_request("A worktree name may hold only letters, digits, \"-\", \"_\" and \".\".");
      }
    }
    // Both pass the character check, but they would point at the project's own worktree folder or
    // the one above it.
    if (name == "." || name == "..") throw bad_request("Choose another worktree name.");
    auto project = app.project_for(q.directory);
    auto path = fs::path(app.options().state_dir) / "worktree" / project["id"].get<std::string>() / name;
    std::error_code ec;
    // With `ec` a failed check does not throw and counts as not existing; `create_directories`
    // then throws if the folder cannot be made. The project is changed only after that, so it does
    // not list a folder whose creation threw.
    if (fs::exists(path, ec))
      throw bad_request("A worktree named \"" + name + "\" already exists. Choose another name.");
    fs::create_directories(path);
    project["sandboxes"].push_back(path.string());
    project["time"]["updated"] = now_ms();
    app.store().put_project(project);
    app.emit_global("project.updated", project);
    return Response::of({{"name", name}, {"branch", "zelvo/" + name}, {"path", path.string()}});
  });
  r.add("GET", "/experimental/worktree",
        [&app](const Request& q) { return Response::of(app.project_for(q.directory)["sandboxes"]); });
}

}  // namespace zelvo
