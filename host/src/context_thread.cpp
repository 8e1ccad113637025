/*
 * Builds the context on a second thread and hands it back through a struct on the creator's stack.
 * The creator joins before reading it, so the two never touch it at once.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "fatal.hpp"
#include "korth/generated_context.hpp"

namespace korth {

weft::AppContext context_thread_body() { return korth::build_generated_context(); }

namespace {

struct Handover {
  std::optional<weft::AppContext> context;
};

void* thread_main(void* arg) {
  // Linux keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), "weft-context");
  // Points into the creator's frame, which stays alive until the join.
  auto& handover = *static_cast<Handover*>(arg);
  // An exception leaving a thread's function would end the process; caught here, it leaves the
  // handover empty.
  try {
    handover.context.emplace(context_thread_body());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread '%.*s' failed: %s\n", int(kContextThreadName.size()), kContextThreadName.data(),
                 e.what());
  } catch (...) {
    std::fprintf(stderr, "thread '%.*s' failed with an unknown error\n", int(kContextThreadName.size()),
                 kContextThreadName.data());
  }
  return nullptr;
}

}  // namespace

std::optional<weft::AppContext> create_context_on_thread() {
  Handover handover;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, kContextThreadStackSize);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attr, thread_main, &handover);
  pthread_attr_destroy(&attr);
  // pthread calls return their error number instead of setting errno; a refused stack size arrives
  // here too.
  if (error != 0) fatal_error("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(thread, nullptr);
  return std::move(handover.context);
}

}  // namespace korth
