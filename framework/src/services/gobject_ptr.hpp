// Owners for GObject and GError references, so no service code calls g_object_unref by hand.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace weft::services {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// Collects a GError from a call that takes GError**.
class ErrorSlot {
 public:
  GError** out() { return &raw_; }
  ~ErrorSlot() {
    if (raw_) g_error_free(raw_);
  }
  explicit operator bool() const { return raw_ != nullptr; }
  std::string message() const { return raw_ ? raw_->message : ""; }
  bool cancelled() const { return raw_ && g_error_matches(raw_, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

 private:
  GError* raw_ = nullptr;
};

}  // namespace weft::services
