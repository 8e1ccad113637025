// The map style of one component: the three tile documents loaded with the current access token,
// assembled into the style document once all three are there.
import { createEffect, createMemo, createSignal, on, onCleanup, type Accessor } from 'solid-js'
import type { StyleSpecification } from 'maplibre-gl'
import { mapConfig, type TilesetName } from './map_config'
import { buildMapStyle } from './map_style'
import { fetchTileJSON, type TileJSON } from './tile_json'

export interface MapStyleState {
  style: Accessor<StyleSpecification | undefined>
  isLoading: Accessor<boolean>
  error: Accessor<unknown>
}

/** One tile document, requested again whenever the token changes to another token. */
function tileDocument(tileset: TilesetName, token: Accessor<string | null | undefined>) {
  const [doc, setDoc] = createSignal<TileJSON>()
  const [loading, setLoading] = createSignal(false)
  const [error, setError] = createSignal<unknown>()
  // Only the answer to the latest request counts; an older one arriving late is dropped.
  let latest = 0
  createEffect(
    on(token, (current) => {
      if (!current) return
      const request = ++latest
      setLoading(true)
      fetchTileJSON(mapConfig.tileJsonEndpoint(tileset), current).then(
        (next) => {
          if (request !== latest) return
          setDoc(next)
          setError(undefined)
          setLoading(false)
        },
        (failure) => {
          if (request !== latest) return
          setError(() => failure)
          setLoading(false)
        },
      )
    }),
  )
  onCleanup(() => void latest++)
  return { doc, loading, error }
}

export function useMapStyle(token: Accessor<string | null | undefined>): MapStyleState {
  const basemap = tileDocument('basemap', token)
  const main = tileDocument('main', token)
  const extra = tileDocument('extra', token)
  const error = () => basemap.error() ?? main.error() ?? extra.error()
  const style = createMemo(() => {
    const [b, m, e] = [basemap.doc(), main.doc(), extra.doc()]
    if (!b || !m || !e || error() !== undefined) return undefined
    return buildMapStyle(b, m, e)
  })
  return {
    style,
    isLoading: () => basemap.loading() || main.loading() || extra.loading(),
    error,
  }
}
