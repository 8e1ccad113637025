import { cleanup, render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineContext } from './define_context'
import { PlatformProvider, usePlatform, type Platform } from './platform'

describe('defineContext', () => {
  afterEach(cleanup)

  it('holds the children back until ready, removes them when readiness drops, and never re-runs init', () => {
    const [ready, setReady] = createSignal(false)
    const init = vi.fn(() => ({ ready, label: 'loaded' }))
    const Ctx = defineContext({ name: 'Thing', init })
    const Child = () => <p>{Ctx.use().label}</p>
    render(() => (
      <Ctx.provider>
        <Child />
      </Ctx.provider>
    ))
    expect(screen.queryByText('loaded')).toBeNull()
    setReady(true)
    expect(screen.getByText('loaded')).toBeTruthy()
    setReady(false)
    expect(screen.queryByText('loaded')).toBeNull()
    expect(init).toHaveBeenCalledOnce()
  })

  it.each([
    ['absent', {}, true],
    ['true', { ready: true }, true],
    ['false', { ready: false }, false],
  ])('ready %s', (_name, value, shown) => {
    const Ctx = defineContext({ name: 'X', init: () => value })
    render(() => (
      <Ctx.provider>
        <p>child</p>
      </Ctx.provider>
    ))
    expect(screen.queryByText('child') !== null).toBe(shown)
  })

  it('passes the provider properties to init', () => {
    const platform: Platform = { platform: 'desktop', openLink: async () => {}, notify: async () => {} }
    const Child = () => <p>{usePlatform().platform}</p>
    render(() => (
      <PlatformProvider value={platform}>
        <Child />
      </PlatformProvider>
    ))
    expect(screen.getByText('desktop')).toBeTruthy()
  })

  it('refuses a hook outside its provider', () => {
    const Outside = () => <p>{usePlatform().platform}</p>
    expect(() => render(() => <Outside />)).toThrow('Platform context must be used within a context provider')
  })
})
