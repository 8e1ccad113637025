#include <glib.h>

#include "backend.hpp"

namespace weft::detail {

void disable_dmabuf_renderer_unless_set() {
  // The DMA-BUF renderer leaves the window blank on many NVIDIA drivers and some Wayland
  // compositors. It must be decided before the first web process starts; a user's own value wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace weft::detail
