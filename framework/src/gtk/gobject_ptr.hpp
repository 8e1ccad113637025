// Owners for GLib/GObject references, so that no bare unref is scattered around.
#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace weft::detail {

// Owns one reference to a GObject (or a ref-counted boxed type, given its unref function).
template <class T, auto Unref = &g_object_unref>
class GPtr {
 public:
  GPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  static GPtr adopt(T* p) { return GPtr(p); }
  GPtr(const GPtr&) = delete;
  GPtr& operator=(const GPtr&) = delete;
  GPtr(GPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GPtr& operator=(GPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GPtr() { reset(); }

  void reset() {
    if (p_) Unref(p_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GPtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// Adds a reference to an object the caller does not own ("transfer none").
template <class T>
GPtr<T> ref_object(T* p) {
  if (p) g_object_ref(p);
  return GPtr<T>::adopt(p);
}

struct GErrorOwner {
  GError* error = nullptr;
  ~GErrorOwner() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
};

inline std::string error_text(const GErrorOwner& e) { return e.error ? e.error->message : ""; }

struct GFreeOwner {
  gchar* text = nullptr;
  explicit GFreeOwner(gchar* t) : text(t) {}
  ~GFreeOwner() { g_free(text); }
  GFreeOwner(const GFreeOwner&) = delete;
  GFreeOwner& operator=(const GFreeOwner&) = delete;
};

}  // namespace weft::detail
