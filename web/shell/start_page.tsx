import { For, lazy } from 'solid-js'

declare global {
  interface Window {
    __ZELVO__?: { updaterEnabled?: boolean; port?: number; serverReady?: boolean }
    __WEFT__?: Record<string, unknown>
  }
}

// The kit gallery, at #/kit-gallery. It is a lazy chunk that loads only on that route; it ships in
// every build because the end-to-end screenshots look at it in the embedded page.
const KitGallery = lazy(() => import('./ui/gallery').then((m) => ({ default: m.KitGallery })))

export function StartPage() {
  if (location.hash === '#/kit-gallery') return <KitGallery />
  return <StartInfo />
}

function StartInfo() {
  const zelvo = () => JSON.stringify(window.__ZELVO__ ?? null)
  const members = () => Object.keys(window.__WEFT__ ?? {}).sort()
  return (
    <main class="p-6 font-sans text-gray-900">
      <h1 class="text-2xl font-semibold">Korth</h1>
      <p class="mt-2">
        Start-up values: <code id="zelvo-values">{zelvo()}</code>
      </p>
      <p class="mt-2">Framework page API:</p>
      <ul id="weft-members" class="list-disc pl-6">
        <For each={members()}>{(m) => <li>{m}</li>}</For>
      </ul>
    </main>
  )
}
