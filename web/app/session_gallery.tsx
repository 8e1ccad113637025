// The session view's services on one page, against the local agent server the app started: the
// Markdown view, diffs and a file view through the workers, terminal tabs and file tabs. A
// development page (#/session-gallery), also what the end-to-end tests drive. `?directory=` in the
// hash picks the working directory; the server's own is used otherwise.
import { MemoryRouter, Route } from '@solidjs/router'
import { insert } from 'solid-js/web'
import { createRoot, createSignal, For, getOwner, Match, runWithOwner, Show, Switch, type JSX } from 'solid-js'
import { GlobalSDKProvider, GlobalSyncProvider, SDKProvider, ServerProvider, SyncProvider, useGlobalSync } from '../client/contexts'
import { useFile } from '../session/file'
import { Markdown } from '../session/markdown'
import { PromptProvider } from '../session/prompt'
import {
  CodeComponentProvider,
  DiffComponentProvider,
  MarkedProvider,
  useCodeComponent,
  useDiffComponent,
  useMarked,
} from '../session/renderers'
import { sanitizeMarkdown } from '../session/sanitize_markdown'
import { TerminalProvider, useTerminal } from '../session/terminal'
import { FileProvider } from '../session/file'
import { LazyCode, LazyDiff } from '../session/views'
import type { SelectedLines } from '../session/diff/line_selection'
import type { DesktopPlatform } from '../shell/desktop_platform'
import { PlatformProvider } from '../shell/platform'
import { ServerGate } from '../shell/server_gate'
import { ToastRegion } from '../shell/toast'
import { Button, FontFaces, IconButton, KitLanguageBridge, LanguageProvider, TextField, ThemeProvider, useTheme } from '../shell/ui'

const fence = '```'
const sampleMessage = String.raw`## A reply with everything in it

The area of a circle is $A = \pi r^2$, and the Gaussian integral is

$$
\int_{-\infty}^{\infty} e^{-x^2}\,dx = \sqrt{\pi}
$$

A malformed formula shows its error: $\frac{1}{$ and the rest still renders.

${fence}ts title="area.ts"
export function area(radius: number): number {
  return Math.PI * radius ** 2 // square metres
}
${fence}

${fence}python
def area(radius: float) -> float:
    return 3.14159 * radius ** 2
${fence}

${fence}nonsense-language
plain text, no grammar
${fence}

| Listing | Price | Area |
|---|---:|---:|
| Quận 1 apartment | 5.2 tỷ | 72 m² |
| Thủ Đức plot | 3.1 tỷ | 120 m² |

See [the docs](https://example.org/docs "Documentation") or <https://example.org>.

![remote chart](https://example.org/chart.png)
`

const before = `import { readFile } from 'node:fs/promises'

export async function load(path: string) {
  const text = await readFile(path, 'utf8')
  return JSON.parse(text)
}

export const version = 1
`

const after = `import { readFile } from 'node:fs/promises'

/** Reads a JSON file; a missing file reads as an empty object. */
export async function load(path: string) {
  try {
    const text = await readFile(path, 'utf8')
    return JSON.parse(text)
  } catch {
    return {}
  }
}

export const version = 2
`

function Section(props: { title: string; id: string; children: JSX.Element }) {
  return (
    <section data-gallery-section={props.id} class="flex flex-col gap-3">
      <h2 class="text-14-medium text-text-strong">{props.title}</h2>
      {props.children}
    </section>
  )
}

function SchemeButtons() {
  const theme = useTheme()
  return (
    <div class="flex gap-2">
      <For each={['light', 'dark'] as const}>
        {(scheme) => (
          <Button
            data-gallery-scheme={scheme}
            variant={theme.colorScheme() === scheme ? 'primary' : 'secondary'}
            onClick={() => theme.setColorScheme(scheme)}
          >
            {scheme}
          </Button>
        )}
      </For>
    </div>
  )
}

function Diffs() {
  const Diff = useDiffComponent()
  const Code = useCodeComponent()
  const [selected, setSelected] = createSignal<SelectedLines | undefined>()
  return (
    <>
      <Section title="Split diff" id="split-diff">
        <Diff before={{ name: 'load.ts', contents: before }} after={{ name: 'load.ts', contents: after }} diffStyle="split" />
      </Section>
      <Section title="Unified diff" id="unified-diff">
        <Diff before={{ name: 'load.ts', contents: before }} after={{ name: 'load.ts', contents: after }} />
      </Section>
      <Section title="File with line selection" id="code">
        <Code
          file={{ name: 'load.ts', contents: after }}
          enableLineSelection
          selectedLines={selected()}
          onLineSelected={(lines) => setSelected(lines)}
        />
        <output data-gallery="selected-lines">{JSON.stringify(selected() ?? null)}</output>
      </Section>
    </>
  )
}

function TerminalTabs() {
  const terminal = useTerminal()
  return (
    <Section title="Terminal tabs" id="terminals">
      <div class="flex flex-wrap items-center gap-2">
        <For each={terminal.all()}>
          {(tab) => (
            <div
              data-gallery-terminal={tab.id}
              data-active={String(terminal.active() === tab.id)}
              class="flex items-center gap-1 rounded border border-border-weak-base px-2"
            >
              <button type="button" onClick={() => terminal.open(tab.id)}>
                {tab.title}
              </button>
              <Show when={terminal.all().length > 1}>
                <IconButton icon="close" variant="ghost" aria-label={`Close ${tab.title}`} onClick={() => terminal.close(tab.id)} />
              </Show>
            </div>
          )}
        </For>
        <Button data-gallery="new-terminal" icon="plus" onClick={() => terminal.new()}>
          New terminal
        </Button>
      </div>
    </Section>
  )
}

function FileTab(props: { path: string }) {
  const file = useFile()
  const Code = useCodeComponent()
  const state = () => file.get(props.path)
  void file.load(props.path)
  const dataUrl = () => {
    const content = state()?.content
    if (!content) return ''
    const body = content.encoding === 'base64' ? content.content : btoa(unescape(encodeURIComponent(content.content)))
    return `data:${content.mimeType ?? 'application/octet-stream'};base64,${body}`
  }
  const isImage = () => (state()?.content?.mimeType ?? '').startsWith('image/')
  return (
    <div data-gallery-file={props.path} class="flex flex-col gap-2 rounded border border-border-weak-base p-2">
      <div class="text-12-medium text-text-weak">{file.tab(props.path)}</div>
      <Switch>
        <Match when={state()?.error && !state()?.loaded}>
          <div data-slot="file-error" class="flex items-center gap-2 text-text-critical-base">
            <span>{state()?.error}</span>
            <Button data-gallery="retry" onClick={() => file.load(props.path)}>
              Retry
            </Button>
          </div>
        </Match>
        <Match when={!state()?.loaded}>
          <div data-slot="file-loading" class="text-text-weak">
            Loading...
          </div>
        </Match>
        <Match when={isImage()}>
          {/* SVG too goes through an image element, where it cannot run script. */}
          <img data-slot="file-image" src={dataUrl()} alt={state()?.name} class="h-10 self-start [image-rendering:pixelated]" />
        </Match>
        <Match when={state()?.content}>
          {(content) => <Code file={{ name: props.path, contents: content().content, cacheKey: undefined }} overflow="scroll" />}
        </Match>
      </Switch>
    </div>
  )
}

function FileTabs() {
  const [paths, setPaths] = createSignal<string[]>([])
  const [input, setInput] = createSignal('')
  return (
    <Section title="File tabs" id="files">
      <form
        class="flex items-end gap-2"
        onSubmit={(event) => {
          event.preventDefault()
          const path = input().trim()
          if (path && !paths().includes(path)) setPaths([...paths(), path])
        }}
      >
        <TextField label="Path" value={input()} onChange={setInput} data-gallery="file-path" />
        <Button type="submit" data-gallery="open-file">
          Open
        </Button>
      </form>
      <For each={paths()}>{(path) => <FileTab path={path} />}</For>
    </Section>
  )
}

/**
 * What the end-to-end tests render hostile Markdown with: the same parse and sanitize steps as the
 * Markdown view, into a live element of this page, so anything that could run would run here.
 */
function exposeRenderer(scratch: () => HTMLElement) {
  const marked = useMarked()
  const owner = getOwner()
  const mounted = new Map<string, () => void>()
  // Inside the page's providers, so a view mounted here reads the same contexts as the page's own.
  const mount = (name: string, view: () => JSX.Element) => {
    const host = document.createElement('div')
    host.setAttribute('data-bench', name)
    scratch().append(host)
    runWithOwner(owner, () =>
      createRoot((dispose) => {
        mounted.set(name, dispose)
        insert(host, view)
      }),
    )
  }
  ;(window as { __sessionGallery?: unknown }).__sessionGallery = {
    async render(name: string, text: string): Promise<string> {
      const html = await marked.parse(text)
      const host = document.createElement('div')
      host.setAttribute('data-component', 'markdown')
      host.setAttribute('data-case', name)
      host.replaceChildren(sanitizeMarkdown(html))
      scratch().append(host)
      return host.innerHTML
    },
    // Loaded with the diff views, so asking creates no pool.
    pools: async () => (await import('../session/diff/worker_pools')).poolStats(),
    /** Mounts a diff of two texts into the page, for the benchmark. */
    async mountDiff(name: string, before: string, after: string, style: 'split' | 'unified'): Promise<void> {
      const { Diff } = await import('../session/diff/diff_view')
      mount(name, () => (
        <Diff before={{ name: 'bench.ts', contents: before }} after={{ name: 'bench.ts', contents: after }} diffStyle={style} />
      ))
    },
    /** Mounts a Markdown view of a text into the page, as a message shows it, for the benchmark. */
    mountMarkdown(name: string, text: string): void {
      mount(name, () => <Markdown text={text} />)
    },
    /** Removes what a benchmark mounted. */
    unmount(name: string): void {
      mounted.get(name)?.()
      mounted.delete(name)
      document.querySelector(`[data-bench="${CSS.escape(name)}"]`)?.remove()
    },
  }
}

function Body() {
  let scratch!: HTMLDivElement
  exposeRenderer(() => scratch)
  return (
    <main data-component="session-gallery" class="flex min-h-dvh flex-col gap-8 bg-background-base p-6 text-text-base">
      <header class="flex items-center justify-between">
        <span class="text-20-medium text-text-strong">Session services</span>
        <SchemeButtons />
      </header>
      <Section title="Markdown" id="markdown">
        <Markdown text={sampleMessage} data-gallery="sample-markdown" />
      </Section>
      <Diffs />
      <TerminalTabs />
      <FileTabs />
      <Section title="Rendered by the tests" id="scratch">
        <div ref={scratch} data-gallery="scratch" class="flex flex-col gap-2" />
      </Section>
    </main>
  )
}

/** The directory named in the hash (`#/session-gallery?directory=...`), else the server's own. */
function galleryDirectory(serverDirectory: string): string {
  const query = location.hash.split('?')[1] ?? ''
  return new URLSearchParams(query).get('directory') || serverDirectory
}

function DirectoryScope(props: { children: JSX.Element }) {
  const globalSync = useGlobalSync()
  const directory = () => galleryDirectory(globalSync.data.path?.directory ?? '')
  return (
    <Show when={directory()} keyed>
      {(dir) => {
        globalSync.child(dir)
        return (
          <SDKProvider directory={dir}>
            <SyncProvider>{props.children}</SyncProvider>
          </SDKProvider>
        )
      }}
    </Show>
  )
}

export function SessionGallery(props: { platform: DesktopPlatform; serverUrl: string }): JSX.Element {
  createRoot(() => <ToastRegion />)
  return (
    <PlatformProvider value={props.platform}>
      <FontFaces />
      <ThemeProvider>
        <LanguageProvider store={{ read: () => ({}), write: () => {} }}>
          <KitLanguageBridge>
            <MarkedProvider>
              <DiffComponentProvider component={LazyDiff}>
                <CodeComponentProvider component={LazyCode}>
                  <ServerGate>
                    <ServerProvider defaultUrl={props.serverUrl}>
                      <GlobalSDKProvider>
                        <GlobalSyncProvider>
                          <DirectoryScope>
                            <MemoryRouter>
                              <Route
                                path="*"
                                component={() => (
                                  <TerminalProvider>
                                    <FileProvider>
                                      <PromptProvider>
                                        <Body />
                                      </PromptProvider>
                                    </FileProvider>
                                  </TerminalProvider>
                                )}
                              />
                            </MemoryRouter>
                          </DirectoryScope>
                        </GlobalSyncProvider>
                      </GlobalSDKProvider>
                    </ServerProvider>
                  </ServerGate>
                </CodeComponentProvider>
              </DiffComponentProvider>
            </MarkedProvider>
          </KitLanguageBridge>
        </LanguageProvider>
      </ThemeProvider>
    </PlatformProvider>
  )
}
