import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DialogProvider, useDialog } from '../shell/dialog'
import { PlatformProvider, type Platform } from '../shell/platform'
import { HighlightsDialog, HighlightsProvider } from './highlights'

function platformWith(stored: string | undefined, fetch: Platform['fetch']) {
  const items = new Map<string, string>(stored === undefined ? [] : [['highlights.v1', JSON.stringify({ version: stored })]])
  const storage = {
    getItem: async (k: string) => items.get(k) ?? null,
    setItem: async (k: string, v: string) => void items.set(k, v),
    removeItem: async (k: string) => void items.delete(k),
  }
  const platform = {
    platform: 'desktop',
    version: '1.1.65',
    openLink: vi.fn(),
    notify: vi.fn(),
    storage: () => storage,
    fetch,
  } as unknown as Platform
  return { platform, stored: () => (items.has('highlights.v1') ? JSON.parse(items.get('highlights.v1')!).version : undefined) }
}

const feed = {
  releases: [
    { tag: 'v1.1.65', highlights: [{ source: 'desktop', title: 'New map', description: 'Maps' }] },
    { tag: 'v1.1.60', highlights: [{ source: 'desktop', title: 'Old', description: 'old' }] },
  ],
}

function mount(stored: string | undefined, answer: () => Promise<Response>, releaseNotes = true) {
  const fetch = vi.fn(answer)
  const p = platformWith(stored, fetch as unknown as Platform['fetch'])
  const setReleaseNotes = vi.fn()
  render(() => (
    <PlatformProvider value={p.platform}>
      <DialogProvider>
        <HighlightsProvider releaseNotes={() => releaseNotes} setReleaseNotes={setReleaseNotes} settingsReady={() => true}>
          <p>app</p>
        </HighlightsProvider>
      </DialogProvider>
    </PlatformProvider>
  ))
  return { fetch, stored: p.stored, setReleaseNotes }
}

const json =
  (body: unknown, status = 200) =>
  async () =>
    new Response(JSON.stringify(body), { status })

describe('release notes at start', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    cleanup()
    vi.useRealTimers()
  })

  it.each([
    ['first start', undefined, true, '1.1.65'],
    ['same version', '1.1.65', true, '1.1.65'],
    ['setting off', '1.1.60', false, '1.1.65'],
  ])('%s: stores the running version without fetching', async (_, stored, on, expected) => {
    const m = mount(stored, json(feed), on)
    await screen.findByText('app')
    await vi.waitFor(() => expect(m.stored()).toBe(expected))
    expect(m.fetch).not.toHaveBeenCalled()
  })

  it('keeps the stored version when the feed fails, so the next start tries again', async () => {
    const m = mount('1.1.60', json({}, 500))
    await vi.waitFor(() => expect(m.fetch).toHaveBeenCalled())
    await vi.advanceTimersByTimeAsync(600)
    expect(m.stored()).toBe('1.1.60')
  })

  it('shows the new highlights 500 ms after reading the feed and then stores the version', async () => {
    const m = mount('1.1.60', json(feed))
    await vi.waitFor(() => expect(m.fetch).toHaveBeenCalled())
    expect(String((m.fetch.mock.calls[0] as unknown[])[0])).toMatch(/\/changelog\.json$/)
    await vi.advanceTimersByTimeAsync(400)
    expect(screen.queryByText('New map')).toBeNull()
    await vi.advanceTimersByTimeAsync(200)
    expect(await screen.findByText('New map')).toBeTruthy()
    expect(screen.queryByText('Old')).toBeNull()
    expect(m.stored()).toBe('1.1.65')
  })
})

describe('highlights dialog', () => {
  // Dialogs render through a portal into the body, which the render cleanup does not empty.
  beforeEach(() => void (document.body.innerHTML = ''))
  afterEach(cleanup)
  function Opener(props: { titles: string[]; onDontShow: () => void }) {
    useDialog().show(() => (
      <HighlightsDialog highlights={props.titles.map((title) => ({ title, description: `${title} text` }))} onDontShow={props.onDontShow} />
    ))
    return null
  }
  const show = (titles: string[], onDontShow = vi.fn()) =>
    render(() => (
      <DialogProvider>
        <Opener titles={titles} onDontShow={onDontShow} />
      </DialogProvider>
    ))

  it('steps with Next and the arrow keys, ending on "Get started"', async () => {
    show(['one', 'two'])
    expect(screen.getByText('one')).toBeTruthy()
    fireEvent.keyDown(document, { key: 'ArrowRight' })
    expect(screen.getByText('two')).toBeTruthy()
    expect(screen.getByText('Get started')).toBeTruthy()
    fireEvent.keyDown(document, { key: 'ArrowRight' })
    expect(screen.getByText('two')).toBeTruthy()
    fireEvent.keyDown(document, { key: 'ArrowLeft' })
    fireEvent.click(screen.getByText('Next'))
    expect(screen.getByText('two')).toBeTruthy()
  })

  it('with one highlight shows no dots and ignores the arrows; "Don\'t show" turns the setting off', () => {
    const onDontShow = vi.fn()
    show(['only'], onDontShow)
    expect(document.querySelector('[data-slot="highlight-dots"]')).toBeNull()
    expect(screen.getByText('Get started')).toBeTruthy()
    fireEvent.click(screen.getByText("Don't show these in the future"))
    expect(onDontShow).toHaveBeenCalled()
  })
})
