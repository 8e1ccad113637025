/*
 * Keeps the server's live state and runs the turns of the scripted agent. Each save goes to the
 * store first and is then published as an event. A turn runs on the thread that start_run gives
 * it, reports itself through set_status, and can register a request with ask and block in
 * Run::wait_answer until answer_permission or answer_question delivers the reply. One App mutex
 * guards the run list, statuses, pending requests, standing permissions and branches, and it is
 * released before an event is published or a run is waited for. Each Run has its own mutex, which
 * may be taken while the App mutex is held, never the other way round.
 */
#include "app.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>

#include "catalog.hpp"
#include "files.hpp"
#include "ids.hpp"
#include "realestate_db.hpp"
#include "workspace.hpp"

namespace zelvo {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {
// The time is UTC, hence the literal Z. The text is 20 characters, as in 2025-01-31T08:05:09Z, so
// it fits the buffer with its terminator.
std::string iso_now() {
  auto t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}
}  // namespace

// An answer delivered before the wait begins is not lost, because it stays in the map until it is
// read here. If an answer and a stop are both present, the answer wins, since the condition is
// what the wait reports.
std::optional<json> Run::wait_answer(const std::string& request_id, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait(lock, stop, [&] { return answers_.count(request_id) > 0; })) return std::nullopt;
  auto answer = answers_.at(request_id);
  // Each answer is handed out once; a second wait for the same id blocks until another delivery.
  answers_.erase(request_id);
  return answer;
}

void Run::deliver(const std::string& request_id, json answer) {
  {
    std::lock_guard lock(mutex_);
    answers_[request_id] = std::move(answer);
  }
  // Waiters for answers and waiters for the end of the run share one condition variable, so waking
  // a single one could wake the wrong one.
  cv_.notify_all();
}

// A default-constructed stop token can never be triggered, so with one this waits until mark_done,
// however long that takes.
bool Run::wait_done(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return cv_.wait(lock, stop, [&] { return done_; });
}

void Run::mark_done() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  cv_.notify_all();
}

bool Run::done() {
  std::lock_guard lock(mutex_);
  return done_;
}

// The folders are built from options_, not from the parameter, which has been moved from by then.
// This relies on options_ being declared before realestate_ in the class, as members are
// initialised in declaration order.
App::App(ServerOptions options, std::unique_ptr<Store> store, std::size_t event_queue_bytes)
    : options_(std::move(options)),
      store_(std::move(store)),
      bus_(8u << 20, event_queue_bytes, static_cast<std::uint64_t>(now_ms()) * 1000),
      realestate_(std::make_unique<realestate::RealEstateFolders>(options_.state_dir)) {}

// The threads of the turns use this object, so they must be joined before its members are
// destroyed.
App::~App() { shutdown(); }

// The id comes from the project root, so directories with the same root share one project. A
// stored project is returned as it is, without touching its updated time.
json App::project_for(const std::string& directory) {
  auto root = workspace::project_root(directory);
  auto id = workspace::project_id(root);
  if (auto existing = store_->project(id)) return *existing;
  json project = {{"id", id},
                  {"worktree", root},
                  {"vcs", workspace::branch(directory) ? json("git") : json(nullptr)},
                  {"time", {{"created", now_ms()}, {"updated", now_ms()}}},
                  {"sandboxes", json::array()}};
  // A directory without a branch gets no "vcs" key at all rather than a null one.
  if (project["vcs"].is_null()) project.erase("vcs");
  store_->put_project(project);
  return project;
}

// A title that is present but null is refused like any other non-text. An empty text is returned
// as given, so create_session does not replace it with its default.
std::optional<std::string> App::session_title(const json& body) {
  if (!body.contains("title")) return std::nullopt;
  const auto& title = body["title"];
  if (!title.is_string()) throw bad_request("A session title must be a text.");
  const auto& text = title.get_ref<const std::string&>();
  // Characters, not bytes: a limit a person can check. Bytes past four per character cannot fit.
  if (text.size() > kTitleCharacters) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "é" is two bytes
    // and counts once, so 1000 of them are 2000 bytes and still pass. Up to 1000 bytes the count
    // is skipped, as the text cannot hold more characters than bytes.
    auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    if (static_cast<std::size_t>(characters) > kTitleCharacters)
      throw bad_request("A session title may be at most " + std::to_string(kTitleCharacters) +
                        " characters long. Choose a shorter title.");
  }
  return text;
}

json App::create_session(const std::string& directory, const json& body) {
  // The title is checked before anything is stored, so a refused one leaves no project behind.
  auto title = session_title(body).value_or("New session - " + iso_now());
  auto project = project_for(directory);
  auto now = now_ms();
  json session = {{"id", ids::descending("ses")}, {"projectID", project["id"]},
                  {"directory", directory},       {"title", title},
                  {"version", catalog::kVersion}, {"time", {{"created", now}, {"updated", now}}}};
  if (body.contains("parentID") && body["parentID"].is_string()) {
    session["parentID"] = body["parentID"];
    // Called for its exception only: an unknown parent ends in a 404 before the session is saved.
    // The explicit this is needed because the local variable hides the method.
    this->session(body["parentID"]);  // the parent must exist
  }
  save_session(session, directory);
  return session;
}

json App::session(const std::string& id) {
  auto found = store_->session(id);
  if (!found) throw not_found("Session " + id + " does not exist. It may have been deleted; open another session.");
  return *found;
}

std::string App::session_directory(const std::string& id) {
  auto found = store_->session_directory(id);
  if (!found) throw not_found("Session " + id + " does not exist. It may have been deleted; open another session.");
  return *found;
}

// Stored before it is announced, so a reader that reacts to the event finds the new record. New
// sessions are announced with the same event as changed ones.
void App::save_session(const json& session, const std::string& directory) {
  store_->put_session(session, directory);
  emit(directory, "session.updated", {{"info", session}});
}

void App::save_message(const std::string& directory, const json& info) {
  store_->put_message(info);
  emit(directory, "message.updated", {{"info", info}});
}

void App::save_part(const std::string& directory, const json& part) {
  store_->put_part(part);
  emit(directory, "message.part.updated", {{"part", part}});
}

void App::remove_message(const std::string& directory, const std::string& session_id, const std::string& message_id) {
  store_->remove_message(message_id);
  emit(directory, "message.removed", {{"sessionID", session_id}, {"messageID", message_id}});
}

// Works on the caller's session object as well as the store, so the caller goes on with the
// cleared version. Without a revert object it changes nothing and sends no event.
void App::apply_revert(const std::string& directory, json& session) {
  if (!session.contains("revert") || !session["revert"].is_object()) return;
  auto from = session["revert"].value("messageID", std::string());
  for (const auto& message : store_->messages(session["id"])) {
    // Ids are compared as text, and the revert point itself goes too: from "msg_05" on, "msg_04"
    // stays while "msg_05" and "msg_10" are removed. This depends on ids sorting in the order of
    // the conversation.
    if (message["id"].get<std::string>() >= from) remove_message(directory, session["id"], message["id"]);
  }
  session.erase("revert");
  session["time"]["updated"] = now_ms();
  save_session(session, directory);
}

// Queues the turn on a new thread and returns without waiting for it. Each call also clears away
// finished runs of every session, which stay in the list until then so that their threads can be
// joined.
void App::start_run(const std::string& session_id, const std::string& directory, RunBody body) {
  auto run = std::make_shared<Run>(session_id, directory);
  std::shared_ptr<Run> previous;
  std::vector<std::shared_ptr<Run>> finished;
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock with which shutdown takes the list, so no run can be added after
    // shutdown has collected them.
    if (stopping_) throw ApiError(503, "UnknownError", "The server is shutting down. Try again once it has restarted.");
    for (auto it = runs_.begin(); it != runs_.end();) {
      if ((*it)->done()) {
        finished.push_back(*it);
        it = runs_.erase(it);
      } else {
        // The last unfinished run of the session wins. With A running and B queued, a new C first
        // sees A, then B, and waits for B.
        if ((*it)->session_id == session_id) previous = *it;
        ++it;
      }
    }
    runs_.push_back(run);
    // The thread is started while the lock is held, so abort and shutdown never find a listed run
    // that has no thread yet. The lambda shares ownership of the run and of the one before it,
    // which keeps both alive while it needs them.
    run->thread = std::jthread([this, run, previous, body = std::move(body)](std::stop_token stop) {
      if (!previous || previous->wait_done(stop)) {
        // A stop may arrive just as the previous turn ends, so it is checked again before the body
        // begins.
        if (!stop.stop_requested()) {
          try {
            body(*this, run, stop);
          } catch (const std::exception& error) {
            std::cerr << "scripted turn of " << run->session_id << " failed: " << error.what() << "\n";
            // Whatever broke, the session must not be left looking busy.
            try {
              set_status(run->directory, run->session_id, {{"type", "idle"}});
            } catch (const std::exception&) {
            }
          }
        }
      }
      // Reached whether the body ran, failed or was skipped. Without it the next turn of the
      // session and abort_and_wait would wait forever.
      run->mark_done();
    });
  }
  // Joined outside the lock: their threads have finished or are about to.
  for (auto& done : finished) {
    if (done->thread.joinable()) done->thread.join();
  }
}

// Only asks the turns to stop and returns at once; queued turns are asked too. False means that
// the session had no unfinished run.
bool App::abort(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  bool any = false;
  for (auto& run : runs_) {
    if (run->session_id == session_id && !run->done()) {
      run->thread.request_stop();
      any = true;
    }
  }
  return any;
}

// Must not be called from one of the session's own turns, which would then wait for its own end.
void App::abort_and_wait(const std::string& session_id) {
  std::vector<std::shared_ptr<Run>> stopping;
  {
    std::lock_guard lock(mutex_);
    for (auto& run : runs_) {
      if (run->session_id == session_id) {
        run->thread.request_stop();
        stopping.push_back(run);
      }
    }
  }
  // Waited for outside the lock, since a turn that is ending may still need it, for example in
  // set_status; holding it here would deadlock.
  for (auto& run : stopping) run->wait_done(std::stop_token());
}

bool App::busy(const std::string& session_id) {
  // By status, not by thread: a turn that has reported idle is finished for every caller,
  // even while its thread is still on the way out.
  std::lock_guard lock(mutex_);
  return statuses_.count(session_id) > 0;
}

json App::statuses(const std::string& directory) {
  json out = json::object();
  std::lock_guard lock(mutex_);
  for (const auto& [id, status] : statuses_) {
    // "_directory" is a private key that set_status adds for this filter. It is taken out of the
    // copy so that callers see the status as it was given.
    if (status.value("_directory", std::string()) == directory) {
      auto copy = status;
      copy.erase("_directory");
      out[id] = copy;
    }
  }
  return out;
}

// A status without a type counts as idle. Idle sessions are erased rather than stored, which is
// what lets busy test for mere presence.
void App::set_status(const std::string& directory, const std::string& session_id, const json& status) {
  {
    std::lock_guard lock(mutex_);
    if (status.value("type", "idle") == "idle") {
      statuses_.erase(session_id);
    } else {
      auto kept = status;
      kept["_directory"] = directory;
      statuses_[session_id] = kept;
    }
  }
  emit(directory, "session.status", {{"sessionID", session_id}, {"status", status}});
  // Idle is announced twice, first as a status and then as its own event. The map is already
  // updated, so a reader of either event no longer finds the session busy because of the old
  // status.
  if (status.value("type", "idle") == "idle") emit(directory, "session.idle", {{"sessionID", session_id}});
}

// Any kind other than "permission" goes to the questions table. The request is recorded before it
// is announced, so an answer sent right after the event finds it.
void App::ask(const std::string& kind, const std::string& directory, const json& request,
              const std::shared_ptr<Run>& run) {
  {
    std::lock_guard lock(mutex_);
    auto& table = kind == "permission" ? permissions_ : questions_;
    table[request["id"]] = PendingRequest{request, directory, run};
  }
  emit(directory, kind + ".asked", request);
}

json App::pending(const std::string& kind, const std::string& directory) {
  std::lock_guard lock(mutex_);
  auto& table = kind == "permission" ? permissions_ : questions_;
  json out = json::array();
  for (const auto& [id, pending] : table) {
    if (pending.directory == directory) out.push_back(pending.request);
  }
  return out;
}

// Finding and erasing happen under one lock, so of two replies to the same request only the first
// returns true and reaches the run.
bool App::answer_permission(const std::string& request_id, const std::string& reply) {
  PendingRequest pending;
  {
    std::lock_guard lock(mutex_);
    auto it = permissions_.find(request_id);
    if (it == permissions_.end()) return false;
    pending = it->second;
    permissions_.erase(it);
    if (reply == "always") always_.emplace(pending.request["sessionID"], pending.request["permission"]);
  }
  emit(pending.directory, "permission.replied",
       {{"sessionID", pending.request["sessionID"]}, {"requestID", request_id}, {"reply", reply}});
  // The event goes out before the turn is woken, so it precedes whatever the turn sends next. The
  // run may be gone already; the reply still counts as accepted.
  if (auto run = pending.run.lock()) run->deliver(request_id, reply);
  return true;
}

// No answers means that the question was rejected. The turn then receives a JSON null, which
// differs from the empty optional that wait_answer returns for a stopped run.
bool App::answer_question(const std::string& request_id, std::optional<json> answers) {
  PendingRequest pending;
  {
    std::lock_guard lock(mutex_);
    auto it = questions_.find(request_id);
    if (it == questions_.end()) return false;
    pending = it->second;
    questions_.erase(it);
  }
  json properties = {{"sessionID", pending.request["sessionID"]}, {"requestID", request_id}};
  if (answers) properties["answers"] = *answers;
  emit(pending.directory, answers ? "question.replied" : "question.rejected", properties);
  if (auto run = pending.run.lock()) run->deliver(request_id, answers ? *answers : json(nullptr));
  return true;
}

// Nothing is delivered to the runs here, so a turn still blocked on one of these requests has to
// be stopped separately.
void App::drop_pending(const std::string& session_id) {
  std::vector<std::pair<std::string, PendingRequest>> permissions, questions;
  {
    std::lock_guard lock(mutex_);
    for (auto* table : {&permissions_, &questions_}) {
      auto& out = table == &permissions_ ? permissions : questions;
      for (auto it = table->begin(); it != table->end();) {
        if (it->second.request["sessionID"] == session_id) {
          out.emplace_back(*it);
          it = table->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (auto& [id, p] : permissions) {
    emit(p.directory, "permission.replied", {{"sessionID", session_id}, {"requestID", id}, {"reply", "reject"}});
  }
  for (auto& [id, p] : questions)
    emit(p.directory, "question.rejected", {{"sessionID", session_id}, {"requestID", id}});
}

bool App::always_allowed(const std::string& session_id, const std::string& permission) {
  std::lock_guard lock(mutex_);
  return always_.count({session_id, permission}) > 0;
}

std::vector<std::string> App::connected_providers() {
  std::vector<std::string> out{catalog::kScriptedProvider};
  // Held in a variable because items() only refers to the object; looping over a temporary would
  // leave it dangling.
  auto stored = store_->setting("provider.connections").value_or(json::object());
  for (const auto& [id, info] : stored.items()) out.push_back(id);
  return out;
}

void App::set_provider_connected(const std::string& provider_id, const std::string& type, bool connected) {
  // The whole map is read, changed and written back, so both steps share one transaction to keep a
  // concurrent change from being lost.
  store_->transaction([&] {
    auto stored = store_->setting("provider.connections").value_or(json::object());
    if (connected) {
      // Only that the provider is connected and how; never the key or token itself.
      stored[provider_id] = {{"type", type}, {"time", now_ms()}};
    } else {
      stored.erase(provider_id);
    }
    store_->put_setting("provider.connections", stored);
  });
}

// A stored value replaces the defaults as a whole; the two are not merged.
json App::mcp() { return store_->setting("mcp").value_or(catalog::default_mcp()); }

void App::set_mcp(const json& value) { store_->put_setting("mcp", value); }

// Records the current branch as the baseline for poll_branches. A repeated call moves the baseline
// without sending an event.
void App::watch_branch(const std::string& directory) {
  auto branch = workspace::branch(directory).value_or("");
  std::lock_guard lock(mutex_);
  branches_[directory] = branch;
}

void App::poll_branches() {
  std::vector<std::pair<std::string, std::string>> changed;
  {
    std::lock_guard lock(mutex_);
    for (auto& [directory, last] : branches_) {
      auto branch = workspace::branch(directory).value_or("");
      if (branch != last) {
        last = branch;
        // Losing the branch is remembered but not announced. Going from "main" to none and back to
        // "main" therefore sends one event, for the return.
        if (!branch.empty()) changed.emplace_back(directory, branch);
      }
    }
  }
  for (auto& [directory, branch] : changed) emit(directory, "vcs.branch.updated", {{"branch", branch}});
}

void App::watch_file(const std::string& directory, const std::string& path) {
  file_watch_.watch(directory, files::absolute_or_refuse(directory, path));
}

void App::poll_files() {
  for (auto& [directory, properties] : file_watch_.poll())
    emit(directory, "file.watcher.updated", std::move(properties));
}

// May be called again, as the destructor does: the second call finds an empty list. It must not
// run on a turn's thread, which cannot join itself.
void App::shutdown() {
  std::vector<std::shared_ptr<Run>> runs;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    runs.swap(runs_);
  }
  // All turns are asked to stop before any is joined, so one queued behind another gives up
  // instead of starting its body.
  for (auto& run : runs) run->thread.request_stop();
  for (auto& run : runs) {
    if (run->thread.joinable()) run->thread.join();
  }
}

}  // namespace zelvo
