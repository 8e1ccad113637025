#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "weft/runtime.hpp"

namespace weft {

/**
 * Shares an object that may only be released on the main thread (the web engine's objects), whichever
 * thread lets go of the last copy: the release is handed to `dispatch`, which runs it there.
 */
template <class T>
std::shared_ptr<T> main_thread_owned(std::unique_ptr<T> object, std::function<void(std::function<void()>)> dispatch) {
  return std::shared_ptr<T>(object.release(),
                            [dispatch = std::move(dispatch)](T* owned) { dispatch([owned] { delete owned; }); });
}

/**
 * Runs `work` on `pool` and then `finish(*object, result)` on the main thread, for an object of the web
 * engine that the work answers (a request). The pool's job still holds the object when it ends, which
 * can be after the main thread has finished it and let go of its own copy, so the object is
 * main-thread owned. `work` must not throw.
 */
template <class T, class Work, class Finish>
void answer_off_main_thread(TaskPool& pool, const std::function<void(std::function<void()>)>& dispatch,
                            std::unique_ptr<T> object, Work work, Finish finish) {
  auto owned = main_thread_owned(std::move(object), dispatch);
  pool.submit([owned, dispatch, work = std::move(work), finish = std::move(finish)] {
    auto result = std::make_shared<decltype(work())>(work());
    dispatch([owned, result, finish] { finish(*owned, std::move(*result)); });
  });
}

}  // namespace weft
