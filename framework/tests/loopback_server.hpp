// A small HTTP server on 127.0.0.1 for engine tests, running its own GLib loop on a thread.
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

namespace weft::test {

// The context, loop and server are created, used and released on the server's thread. The
// constructor returns only once the port is known, so url() works straight away, and handlers run
// on that thread, not on the test's.
class LoopbackServer {
 public:
  using Handler = std::function<void(SoupServerMessage*, const std::string& path)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    std::promise<unsigned> port;
    auto ready = port.get_future();
    thread_ = std::thread([this, &port] {
      context_ = g_main_context_new();
      // Comes before the server is created, because libsoup attaches its sources to the thread's
      // default context. Without it they would land on the global context, which this loop does
      // not run.
      g_main_context_push_thread_default(context_);
      server_ = soup_server_new(nullptr, nullptr);
      soup_server_add_handler(
          server_, nullptr,
          [](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
            static_cast<LoopbackServer*>(self)->handler_(msg, path);
          },
          this, nullptr);
      // Port 0 lets the system pick a free one, so servers can run side by side. The number is
      // read back from the server's URIs below.
      soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
      loop_ = g_main_loop_new(context_, FALSE);
      GSList* uris = soup_server_get_uris(server_);
      // Set only after context_ and loop_ are stored. The constructor waits for this value, which
      // makes both pointers visible to its thread without a lock.
      port.set_value(static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      g_main_loop_run(loop_);
      soup_server_disconnect(server_);
      g_object_unref(server_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    port_ = ready.get();
  }

  ~LoopbackServer() {
    // The server's thread has owned the context since the push, so the quit is queued and runs
    // inside the loop. A direct g_main_loop_quit could come before g_main_loop_run and be lost.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Runs `fn` on the server's loop (for appending to a held-open response).
  void run(std::function<void()> fn) {
    // The C callback carries a single pointer, so the function travels in a heap copy that is
    // deleted after its one run. The call does not wait for it, so whatever fn captures by
    // reference must live until the loop has run it.
    auto* boxed = new std::function<void()>(std::move(fn));
    g_main_context_invoke(
        context_,
        [](gpointer p) {
          auto* f = static_cast<std::function<void()>*>(p);
          (*f)();
          delete f;
          return G_SOURCE_REMOVE;
        },
        boxed);
  }

 private:
  Handler handler_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
};

}  // namespace weft::test
