import type { Map as MapLibreMap } from 'maplibre-gl'
import { describe, expect, it } from 'vitest'
import { FakeMap } from './fake_maplibre'
import { drawSettlingFrame } from './settling_frame'

describe('drawSettlingFrame', () => {
  function settle() {
    const map = new FakeMap({})
    const frames = map.triggerRepaint
    drawSettlingFrame(map as unknown as MapLibreMap)
    return { map, asked: () => frames.mock.calls.length }
  }

  it('draws one frame more after the last frame of a change, and then stops', () => {
    const { map, asked } = settle()
    // Loaded and still, with nothing changed: nothing to draw again.
    map.fire('idle')
    expect(asked()).toBe(0)
    // A change (the shapes cleared, say) asks for its frame; once the map has settled, one more.
    map.triggerRepaint()
    map.fire('idle')
    expect(asked()).toBe(2)
    // That frame settles the map again without asking for another.
    map.fire('idle')
    map.fire('idle')
    expect(asked()).toBe(2)
  })

  it('draws one more again when a change was drawn in the settling frame', () => {
    const { map, asked } = settle()
    map.triggerRepaint()
    map.fire('idle')
    // A shape finished while the settling frame was pending is drawn in it.
    map.triggerRepaint()
    map.fire('idle')
    expect(asked()).toBe(4)
    map.fire('idle')
    expect(asked()).toBe(4)
  })
})
