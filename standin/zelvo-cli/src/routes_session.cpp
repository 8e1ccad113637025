/*
 * Registers the session, message, permission and question operations on a router as small lambdas
 * that check their input, call the app, its store or the agent functions, and wrap the outcome in
 * a Response. Failures are thrown: the HTTP layer catches an ApiError around dispatch and turns it
 * into the error answer, so a handler simply stops at its first failed check. Handlers that change
 * a session work on a local copy of its JSON and hand it to save_session at the end, so a rejected
 * request saves nothing. The thread a handler runs on follows from the Work and Body values given
 * at registration.
 */
#include <algorithm>
#include <cctype>

#include "agent_script.hpp"
#include "body_fields.hpp"
#include "routes.hpp"

namespace zelvo {
namespace {

// Works byte by byte. The unsigned char parameter matters because std::tolower is undefined for
// negative values, which plain char can hold for non-ASCII bytes.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An absent or empty parameter gives the fallback. Text that does not start with a number and
// numbers too large for long long both make std::stoll throw, and both end in the same bad-request
// answer.
long long number_query(const Request& q, const std::string& key, long long fallback) {
  auto text = q.query_value(key);
  if (text.empty()) return fallback;
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    throw bad_request("Query parameter \"" + key + "\" must be a number.");
  }
}

// The info object must already hold an "id": operator[] on a const json object does not insert a
// missing key and must not be given one. Parts are fetched once per message, so the cost of a
// listing grows with the messages returned.
json with_parts(App& app, const json& info) { return json{{"info", info}, {"parts", app.store().parts(info["id"])}}; }

}  // namespace

// The lambdas stay in the router after this function returns and hold the app by reference, so the
// app must outlive the router.
void add_session_routes(Router& r, App& app) {
  r.add("GET", "/session", [&app](const Request& q) {
    auto start = number_query(q, "start", 0);
    auto limit = number_query(q, "limit", 0);
    // Both the search text and each title are lowered, so "Fix" finds "prefix notes". An empty
    // search matches every session.
    auto search = lower(q.query_value("search"));
    json out = json::array();
    for (auto& s : app.store().sessions(q.directory)) {
      // Compares the last update, falling back to the creation time and then to 0. With start
      // 1000, a session created at 500 and updated at 1500 stays; one created at 500 with no
      // update time is skipped.
      if (start > 0 && s["time"].value("updated", s["time"].value("created", 0LL)) < start) continue;
      if (!search.empty() && lower(s.value("title", "")).find(search) == std::string::npos) continue;
      out.push_back(s);
      // Checked after the push and counting only sessions that passed both filters, so limit 2
      // means two matches, not the first two sessions looked at. Zero or a negative limit returns
      // all matches.
      if (limit > 0 && static_cast<long long>(out.size()) >= limit) break;
    }
    return Response::of(out);
  });
  r.add("POST", "/session",
        [&app](const Request& q) { return Response::of(app.create_session(q.directory, q.body_json())); });
  r.add("GET", "/session/status", [&app](const Request& q) { return Response::of(app.statuses(q.directory)); });
  r.add("GET", "/session/{sessionID}",
        [&app](const Request& q) { return Response::of(app.session(q.param("sessionID"))); });
  r.add("DELETE", "/session/{sessionID}", [&app](const Request& q) {
    auto id = q.param("sessionID");
    // The session and its directory are read before the delete because the event sent afterwards
    // still needs both.
    auto session = app.session(id);
    auto dir = app.session_directory(id);
    // A turn still writing would leave parts of a deleted session behind.
    app.abort_and_wait(id);
    app.store().delete_session(id);
    app.emit(dir, "session.deleted", {{"info", session}});
    return Response::of(true);
  });
  r.add("PATCH", "/session/{sessionID}", [&app](const Request& q) {
    auto id = q.param("sessionID");
    auto session = app.session(id);
    auto body = q.body_json();
    // No title in the body leaves the stored one alone; a title that is present but empty is
    // refused.
    if (auto title = App::session_title(body)) {
      if (title->empty()) throw bad_request("A session title must be a non-empty text.");
      session["title"] = std::move(*title);
    }
    // Checks the shape before anything is applied from it. The title may already be changed in the
    // local copy here, but a throw leaves before save_session, so a patch is never half saved.
    if (body.contains("time")) {
      const auto& time = body["time"];
      if (!time.is_object() ||
          (time.contains("archived") && !time["archived"].is_null() && !time["archived"].is_number())) {
        throw bad_request(
            "\"time\" must be an object whose \"archived\" is a time in milliseconds, or null to restore.");
      }
    }
    if (body.contains("time") && body["time"].contains("archived")) {
      // Three cases: a number archives the session, null removes the key and so restores it, and a
      // missing "archived" leaves the state as it was.
      if (body["time"]["archived"].is_null()) {
        session["time"].erase("archived");
      } else {
        session["time"]["archived"] = body["time"]["archived"];
      }
    }
    // Stamped on every accepted patch, even one that changes nothing else. The session list
    // compares this value with its "start" parameter.
    session["time"]["updated"] = now_ms();
    app.save_session(session, app.session_directory(id));
    return Response::of(session);
  });
  r.add("GET", "/session/{sessionID}/children", [&app](const Request& q) {
    app.session(q.param("sessionID"));
    return Response::of(app.store().children(q.param("sessionID")));
  });
  r.add("GET", "/session/{sessionID}/todo", [&app](const Request& q) {
    app.session(q.param("sessionID"));
    return Response::of(app.store().todos(q.param("sessionID")));
  });
  r.add("GET", "/session/{sessionID}/diff", [&app](const Request& q) {
    app.session(q.param("sessionID"));
    auto message_id = q.query_value("messageID");
    if (!message_id.empty()) {
      auto message = app.store().message(message_id);
      if (!message) throw not_found("Message " + message_id + " does not exist.");
      // A message without a summary, or whose summary has no diffs, gives an empty list rather
      // than an error.
      return Response::of(message->value("/summary/diffs"_json_pointer, json::array()));
    }
    return Response::of(app.store().diff(q.param("sessionID")));
  });
  // Messages are read back with every part: a session holding a prompt of tens of MiB takes seconds to
  // read and encode, so they are read on the pool, off the thread that answers everyone.
  r.add(
      "GET", "/session/{sessionID}/message",
      [&app](const Request& q) {
        app.session(q.param("sessionID"));
        auto messages = app.store().messages(q.param("sessionID"));
        auto limit = number_query(q, "limit", 0);
        std::size_t from = 0;
        // Keeps the newest end of the list, in its order: 10 messages with limit 3 start at index
        // 7 and return 7, 8 and 9. The size test also prevents the unsigned subtraction from
        // wrapping when the limit exceeds the count. Parts are then read only for the messages
        // kept.
        if (limit > 0 && messages.size() > static_cast<std::size_t>(limit))
          from = messages.size() - static_cast<std::size_t>(limit);
        json out = json::array();
        for (std::size_t i = from; i < messages.size(); ++i) out.push_back(with_parts(app, messages[i]));
        return Response::of(out);
      },
      Work::Blocking);
  r.add(
      "GET", "/session/{sessionID}/message/{messageID}",
      [&app](const Request& q) {
        // The lookup goes by message id alone, so the session is compared afterwards. A message of
        // another session gets the same answer as one that does not exist.
        auto message = app.store().message(q.param("messageID"));
        if (!message || (*message)["sessionID"] != q.param("sessionID"))
          throw not_found("Message " + q.param("messageID") + " does not exist.");
        return Response::of(with_parts(app, *message));
      },
      Work::Blocking);
  // A prompt and a command carry the files attached to them.
  r.add(
      "POST", "/session/{sessionID}/message",
      [&app](const Request& q) { return Response::of(agent::prompt(app, q.param("sessionID"), q.body_json())); },
      Work::Quick, Body::Files);
  // Makes the same call as the plain message route but drops the result and answers 204 without a
  // body. An error thrown by the prompt still reaches the caller, since the empty answer is built
  // only after the call returns. Body::Files allows the larger body limit and has the server run
  // the handler on its body pool instead of the I/O thread.
  r.add(
      "POST", "/session/{sessionID}/prompt_async",
      [&app](const Request& q) {
        agent::prompt(app, q.param("sessionID"), q.body_json());
        return Response::empty(204);
      },
      Work::Quick, Body::Files);
  r.add(
      "POST", "/session/{sessionID}/command",
      [&app](const Request& q) { return Response::of(agent::command(app, q.param("sessionID"), q.body_json())); },
      Work::Quick, Body::Files);
  r.add("POST", "/session/{sessionID}/shell",
        [&app](const Request& q) { return Response::of(agent::shell(app, q.param("sessionID"), q.body_json())); });
  r.add("POST", "/session/{sessionID}/summarize",
        [&app](const Request& q) { return Response::of(agent::summarize(app, q.param("sessionID"), q.body_json())); });
  r.add("POST", "/session/{sessionID}/abort", [&app](const Request& q) {
    app.session(q.param("sessionID"));
    return Response::of(app.abort(q.param("sessionID")));
  });
  r.add("POST", "/session/{sessionID}/revert", [&app](const Request& q) {
    auto id = q.param("sessionID");
    auto session = app.session(id);
    auto body = q.body_json();
    auto message_id = body_field::text(body, "messageID");
    auto message = app.store().message(message_id);
    if (!message || (*message)["sessionID"] != id) {
      throw not_found("Message " + message_id +
                      " is not part of this session. Choose a message of the session to undo.");
    }
    // Refused before the marker is set, so a turn in progress is not undone underneath itself.
    if (app.busy(id)) throw bad_request("The session is still working. Stop it before undoing a turn.");
    // Undoing only records a marker on the session, naming the message and optionally one part;
    // this handler removes no messages. That is why unrevert can take it back by erasing the one
    // key.
    json revert = {{"messageID", message_id}};
    if (body.contains("partID")) revert["partID"] = body["partID"];
    session["revert"] = revert;
    session["time"]["updated"] = now_ms();
    app.save_session(session, app.session_directory(id));
    return Response::of(session);
  });
  r.add("POST", "/session/{sessionID}/unrevert", [&app](const Request& q) {
    auto id = q.param("sessionID");
    auto session = app.session(id);
    session.erase("revert");
    session["time"]["updated"] = now_ms();
    app.save_session(session, app.session_directory(id));
    return Response::of(session);
  });

  // Shared by the two permission routes, which differ only in the names of the path parameter and
  // body field. Each handler captures a copy, because this local is gone once registration ends.
  auto respond = [&app](const std::string& id, const std::string& reply) {
    if (reply != "once" && reply != "always" && reply != "reject") {
      throw bad_request("Answer a permission with \"once\", \"always\" or \"reject\".");
    }
    if (!app.answer_permission(id, reply)) throw not_found("Permission request " + id + " is no longer pending.");
    return Response::of(true);
  };
  r.add("POST", "/session/{sessionID}/permissions/{permissionID}", [respond](const Request& q) {
    return respond(q.param("permissionID"), body_field::text(q.body_json(), "response"));
  });
  r.add("POST", "/permission/{requestID}/reply", [respond](const Request& q) {
    return respond(q.param("requestID"), body_field::text(q.body_json(), "reply"));
  });
  r.add("GET", "/permission",
        [&app](const Request& q) { return Response::of(app.pending("permission", q.directory)); });
  r.add("GET", "/question", [&app](const Request& q) { return Response::of(app.pending("question", q.directory)); });
  r.add("POST", "/question/{requestID}/reply", [&app](const Request& q) {
    // A missing "answers" becomes null, which fails the array check below and gets the same
    // message as a wrong type. [["yes"], ["a", "b"]] passes, while ["yes"] fails in the loop
    // because its element is not a list.
    auto answers = q.body_json().value("answers", json());
    if (!answers.is_array()) throw bad_request("\"answers\" must hold one list of answers per question.");
    for (const auto& a : answers) {
      if (!a.is_array()) throw bad_request("\"answers\" must hold one list of answers per question.");
    }
    if (!app.answer_question(q.param("requestID"), answers))
      throw not_found("Question " + q.param("requestID") + " is no longer pending.");
    return Response::of(true);
  });
  r.add("POST", "/question/{requestID}/reject", [&app](const Request& q) {
    // std::nullopt marks a rejection and keeps it distinct from an empty list of answers, which
    // the reply route accepts.
    if (!app.answer_question(q.param("requestID"), std::nullopt))
      throw not_found("Question " + q.param("requestID") + " is no longer pending.");
    return Response::of(true);
  });

  // Operations nothing in the page calls.
  for (auto [method, path] : std::initializer_list<std::pair<const char*, const char*>>{
           {"POST", "/session/{sessionID}/init"},
           {"POST", "/session/{sessionID}/fork"},
           {"POST", "/session/{sessionID}/share"},
           {"DELETE", "/session/{sessionID}/share"},
           {"DELETE", "/session/{sessionID}/message/{messageID}/part/{partID}"},
           {"PATCH", "/session/{sessionID}/message/{messageID}/part/{partID}"},
           {"PATCH", "/config"},
           {"POST", "/mcp"},
           {"GET", "/experimental/tool/ids"},
           {"GET", "/experimental/tool"},
           {"GET", "/experimental/resource"},
           {"GET", "/find"},
           {"GET", "/find/symbol"},
           {"POST", "/log"},
           {"DELETE", "/mcp/{name}/auth"},
           {"POST", "/mcp/{name}/auth"},
           {"POST", "/mcp/{name}/auth/callback"},
           {"POST", "/mcp/{name}/auth/authenticate"},
           {"POST", "/tui/{action}"},
           {"GET", "/tui/control/next"},
           {"POST", "/tui/control/response"}}) {
    // The captures are std::string because two char pointers cannot be joined with +. The return
    // type is spelled out since a body that only throws would deduce void. The message names the
    // route pattern, such as "POST /session/{sessionID}/fork", not the actual id.
    r.add(method, path, [method = std::string(method), path = std::string(path)](const Request&) -> Response {
      throw ApiError(501, "UnknownError", method + " " + path + " is not offered by this server.");
    });
  }
}

}  // namespace zelvo
