// The map tabs as components that load on first use: MapLibre and terra-draw are large, and only a
// page that opens a map tab needs them.
import { lazy } from 'solid-js'

export const SessionMapTab = lazy(() => import('./session_map_tab'))
export const SessionExploreTab = lazy(() => import('./session_explore_tab'))
