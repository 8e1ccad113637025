// Prints one line "<epoch milliseconds> <title>" whenever a top-level window with a title is mapped
// on the display, so the start-up benchmark learns when a window appeared without polling for it.
// The first line, "ready", says the watch is in place.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double epoch_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

std::string title_of(Display* display, Window window) {
  XTextProperty property{};
  std::string title;
  if (XGetWMName(display, window, &property) && property.value) {
    title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
  }
  return title;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "map_watch: cannot open the display\n");
    return 1;
  }
  // With no window manager (Xvfb) top-level windows are the root's children, so the root's
  // substructure events include their mapping.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    const double at = epoch_ms();
    const std::string title = title_of(display, event.xmap.window);
    if (title.empty()) continue;
    std::printf("%.1f %s\n", at, title.c_str());
    std::fflush(stdout);
  }
}
