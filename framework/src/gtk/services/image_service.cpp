// The image service: images the page made or handed over as encoded bytes or a file, kept by id as RGBA
// pixels. gdk-pixbuf decodes them.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>
#include <mutex>

#include "gtk/gobject_ptr.hpp"
#include "services/plugin_support.hpp"
#include "weft/plugin.hpp"

namespace weft::services {
namespace {

using detail::error_text;
using detail::GErrorOwner;
using detail::GPtr;

// keep() stores both decoded and raw images and gives out the id, which the page sends back as
// "rid" to read the pixels or the size.
class ImageService final : public Plugin {
 public:
  std::string_view name() const override { return "image"; }
  // True means the command belongs to this service, even when it was answered with a rejection;
  // false leaves it to others.
  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    if (command == "new") {
      std::vector<std::uint8_t> rgba = args.value("rgba").get<std::vector<std::uint8_t>>();
      auto w = args.id("width"), h = args.id("height");
      // Rows are packed without padding: a 2 x 3 image takes 2 * 3 * 4 = 24 bytes.
      if (rgba.size() != w * h * 4) throw BadArguments("plugin:image|new: rgba must hold width x height x 4 bytes");
      responder.resolve(keep({std::move(rgba), w, h}));
    } else if (command == "from_bytes" || command == "from_path") {
      GErrorOwner error;
      GPtr<GdkPixbuf> pixbuf;
      if (command == "from_path") {
        pixbuf = GPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(args.text("path").c_str(), error.out()));
      } else {
        auto bytes = args.value("bytes").get<std::vector<std::uint8_t>>();
        auto loader = GPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
        // Closing ends the data, so a truncated image can fail there rather than in the write. The
        // loader owns its pixbuf, hence the extra reference taken before the loader goes.
        if (gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), error.out()) &&
            gdk_pixbuf_loader_close(loader.get(), error.out()))
          if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader.get())) pixbuf = detail::ref_object(p);
      }
      if (!pixbuf) return responder.reject("The image could not be read: " + error_text(error)), true;
      // Gives four channels whatever the source had; FALSE means no colour is turned transparent.
      auto with_alpha = GPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
      int w = gdk_pixbuf_get_width(with_alpha.get()), h = gdk_pixbuf_get_height(with_alpha.get());
      int stride = gdk_pixbuf_get_rowstride(with_alpha.get());
      const guint8* px = gdk_pixbuf_read_pixels(with_alpha.get());
      std::vector<std::uint8_t> rgba;
      // A row in the pixbuf may be longer than its pixels, so each is copied alone: at width 3, 12
      // bytes from the row's start, then on by stride.
      for (int y = 0; y < h; ++y) rgba.insert(rgba.end(), px + y * stride, px + y * stride + w * 4);
      responder.resolve(keep({std::move(rgba), std::uint64_t(w), std::uint64_t(h)}));
    } else if (command == "rgba" || command == "size") {
      // Held until the answer is given, because found points into the map.
      std::lock_guard lock(mutex_);
      auto found = images_.find(args.id("rid"));
      if (found == images_.end()) return responder.reject("This image is no longer open."), true;
      if (command == "rgba") responder.resolve(found->second.rgba);
      else responder.resolve(json{{"width", found->second.width}, {"height", found->second.height}});
    } else {
      return false;
    }
    return true;
  }

 private:
  struct Image {
    std::vector<std::uint8_t> rgba;
    std::uint64_t width, height;
  };
  std::uint64_t keep(Image image) {
    std::lock_guard lock(mutex_);
    images_[next_] = std::move(image);
    // Returns the id just used, then advances; the first image gets 1.
    return next_++;
  }
  std::mutex mutex_;
  std::map<std::uint64_t, Image> images_;
  std::uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> image_service() { return std::make_unique<ImageService>(); }

}  // namespace weft::services
