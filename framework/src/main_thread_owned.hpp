#pragma once

#include <functional>
#include <memory>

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

}  // namespace weft
