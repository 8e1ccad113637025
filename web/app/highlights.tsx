// Release notes after an upgrade: the highlights of the versions since the one last handled.
import { createEffect, createSignal, For, onCleanup, Show, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { createPersistedStore } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { defineContext } from '../shell/define_context'
import { useDialog } from '../shell/dialog'
import { Dialog } from '../shell/dialog_frame'
import { WEB_SITE } from '../shell/maker_urls'
import { usePlatform } from '../shell/platform'
import { parseReleases, selectHighlights, type Highlight } from '../shell/release_notes'
import { Button } from '../shell/ui'

export const SHOW_AFTER_MS = 500

export interface HighlightsProps {
  releaseNotes: () => boolean
  setReleaseNotes: (on: boolean) => void
  settingsReady: () => boolean
}

function createHighlights(props: HighlightsProps) {
  const platform = usePlatform()
  const dialog = useDialog()
  const [seen, setSeen, , ready] = createPersistedStore('highlights.v1', createStore<{ version?: string }>({}), platform as ClientPlatform)
  const controller = new AbortController()
  let timer: ReturnType<typeof setTimeout> | undefined
  let started = false
  onCleanup(() => {
    controller.abort()
    clearTimeout(timer)
  })

  async function start(running: string) {
    const previous = seen.version
    if (!previous || previous === running || !props.releaseNotes()) {
      if (previous !== running) setSeen('version', running)
      return
    }
    try {
      const get = platform.fetch ?? fetch
      const response = await get(`${WEB_SITE}/changelog.json`, { headers: { Accept: 'application/json' }, signal: controller.signal })
      if (!response.ok) return
      const releases = parseReleases(await response.json())
      if (releases.length === 0 || controller.signal.aborted) return
      const highlights = selectHighlights(releases, running, previous)
      if (highlights.length === 0) return void setSeen('version', running)
      timer = setTimeout(() => {
        setSeen('version', running)
        dialog.show(() => <HighlightsDialog highlights={highlights} onDontShow={() => props.setReleaseNotes(false)} />)
      }, SHOW_AFTER_MS)
    } catch {
      // Release notes are a courtesy: any failure stays silent and the next start tries again.
    }
  }

  createEffect(() => {
    const running = platform.version
    if (started || !ready() || !props.settingsReady() || !running) return
    started = true
    void start(running)
  })

  return { ready }
}

const HighlightsContext = defineContext({ name: 'Highlights', init: createHighlights })
export const HighlightsProvider = HighlightsContext.provider

export function HighlightsDialog(props: { highlights: Highlight[]; onDontShow: () => void }): JSX.Element {
  const dialog = useDialog()
  const [index, setIndex] = createSignal(0)
  const count = () => props.highlights.length
  const shown = () => props.highlights[Math.min(index(), count() - 1)]
  const last = () => index() >= count() - 1
  let focusTarget: HTMLDivElement | undefined

  createEffect(() => {
    shown()
    focusTarget?.focus()
  })

  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault()
      dialog.close()
    } else if (count() >= 2 && event.key === 'ArrowLeft') {
      event.preventDefault()
      setIndex((i) => Math.max(0, i - 1))
    } else if (count() >= 2 && event.key === 'ArrowRight') {
      event.preventDefault()
      setIndex((i) => Math.min(count() - 1, i + 1))
    }
  }
  document.addEventListener('keydown', onKey)
  onCleanup(() => document.removeEventListener('keydown', onKey))

  return (
    <Dialog size="large" fit class="h-[min(calc(100vh-40px),400px)] w-[min(calc(100vw-40px),720px)] -translate-y-20 overflow-hidden">
      <div data-component="highlights" class="flex h-full">
        <div ref={focusTarget} tabIndex={0} class="sr-only" />
        <div class="flex min-w-0 flex-1 flex-col p-8">
          <div class="mt-[88px] flex flex-col gap-2">
            <h2 data-slot="highlight-title" class="text-16-medium text-text-strong">
              {shown().title}
            </h2>
            <p data-slot="highlight-description" class="text-14-regular text-text-base">
              {shown().description}
            </p>
          </div>
          <div class="flex-1" />
          <div class="mt-12 flex flex-col items-start gap-3">
            <Show
              when={last()}
              fallback={
                <Button variant="secondary" size="large" onClick={() => setIndex((i) => i + 1)}>
                  Next
                </Button>
              }
            >
              <Button variant="primary" size="large" onClick={() => dialog.close()}>
                Get started
              </Button>
            </Show>
            <Button
              variant="ghost"
              size="small"
              onClick={() => {
                props.onDontShow()
                dialog.close()
              }}
            >
              Don't show these in the future
            </Button>
            <Show when={count() >= 2}>
              <div data-slot="highlight-dots" class="flex gap-1.5">
                <For each={props.highlights}>
                  {(_, i) => (
                    <button type="button" aria-label={`Highlight ${i() + 1}`} class="flex h-6 items-center" onClick={() => setIndex(i())}>
                      <span
                        class="block h-0.5 rounded-[1px] transition-all duration-200"
                        style={{
                          width: i() === Math.min(index(), count() - 1) ? '32px' : '12px',
                          background: i() === Math.min(index(), count() - 1) ? 'var(--icon-strong-base)' : 'var(--icon-weak-base)',
                        }}
                      />
                    </button>
                  )}
                </For>
              </div>
            </Show>
          </div>
        </div>
        <Show when={shown().media}>
          {(media) => (
            <div data-slot="highlight-media" class="min-w-0 flex-1 overflow-hidden rounded-r-[10px] bg-surface-base">
              <Show
                when={media().type === 'video'}
                fallback={<img src={media().src} alt={media().alt} class="h-full w-full object-cover" />}
              >
                <video src={media().src} autoplay loop muted playsinline class="h-full w-full object-cover" />
              </Show>
            </div>
          )}
        </Show>
      </div>
    </Dialog>
  )
}
