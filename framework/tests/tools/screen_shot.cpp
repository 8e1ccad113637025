// Saves what the X display shows (every window, menus included, which a web view's own screenshot
// leaves out) as a PNG, and prints the colour of the given points, for end-to-end tests:
//   weft-screen-shot <out.png> [<x>,<y> ...]
// Or watches one point from before a window appears, printing each colour it takes, until stopped:
//   weft-screen-shot --watch <x>,<y>
#include <gdk/gdk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool parse_point(const char* text, int& x, int& y) {
  return std::sscanf(text, "%d,%d", &x, &y) == 2 && x >= 0 && y >= 0;
}

// Polls as fast as the server answers: a window's first frames last a few tens of milliseconds.
int watch(GdkWindow* root, int x, int y) {
  std::string last;
  for (;;) {
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
    if (pixel) {
      const guchar* p = gdk_pixbuf_get_pixels(pixel);
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p[0], p[1], p[2]);
      g_object_unref(pixel);
      if (colour != last) {
        last = colour;
        std::printf("%s\n", colour);
        std::fflush(stdout);
      }
    }
    ::usleep(2000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: weft-screen-shot <out.png> [<x>,<y> ...] | --watch <x>,<y>\n");
    return 2;
  }
  if (!gdk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "weft-screen-shot: cannot open the display; set DISPLAY\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  if (std::string(argv[1]) == "--watch") {
    int x = -1, y = -1;
    if (argc != 3 || !parse_point(argv[2], x, y)) {
      std::fprintf(stderr, "usage: weft-screen-shot --watch <x>,<y>\n");
      return 2;
    }
    return watch(root, x, y);
  }
  const int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
  GError* error = nullptr;
  if (!shot || !gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
    std::fprintf(stderr, "weft-screen-shot: cannot save %s: %s\n", argv[1], error ? error->message : "no image");
    return 1;
  }
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int i = 2; i < argc; ++i) {
    int x = -1, y = -1;
    if (!parse_point(argv[i], x, y) || x >= width || y >= height) {
      std::fprintf(stderr, "weft-screen-shot: %s is not a point on the screen\n", argv[i]);
      return 2;
    }
    const guchar* p = pixels + y * stride + x * channels;
    std::printf("#%02x%02x%02x\n", p[0], p[1], p[2]);
  }
  g_object_unref(shot);
  return 0;
}
