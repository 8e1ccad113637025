// MapLibre GL JS as the page uses it. On our own URL scheme the library cannot find its worker by
// itself (it looks for one only on http and https pages), so the worker's address is set here,
// before any map is made.
import * as maplibregl from 'maplibre-gl'
import 'maplibre-gl/dist/maplibre-gl.css'
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url'

maplibregl.setWorkerUrl(new URL(workerUrl, location.href).href)

export { maplibregl }
