// One frame more once the map has settled. With its DMA-BUF renderer off (as the app runs it),
// WebKitGTK shows the frame before a WebGL canvas's newest one until another is drawn: a change that
// draws a single frame (shapes cleared, a shape finished, a parcel's outline) stayed unseen until the
// map next moved. Drawing the settled picture twice puts it on screen. A kept drawing buffer would
// too, but copying it costs every frame of a pan or zoom under software rendering.
import type { Map as MapLibreMap } from 'maplibre-gl'

/** Follows the map's requests for frames and, after the last frame of each change, draws one more. */
export function drawSettlingFrame(map: MapLibreMap): void {
  const repaint = map.triggerRepaint.bind(map)
  // Whether anything asked for a frame since the settling one was asked for: every change, camera
  // step and tile the library draws goes through this method (its own calls included).
  let asked = false
  map.triggerRepaint = () => {
    asked = true
    repaint()
  }
  // "idle": a frame was drawn, nothing more is pending, nothing moves and everything has loaded.
  map.on('idle', () => {
    if (!asked) return
    asked = false
    repaint()
  })
}
