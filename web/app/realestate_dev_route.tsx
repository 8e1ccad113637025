// A development route that hosts the map tabs the way the session page's side panel will: each in
// its own layer, mounted while its tab is open and shown only while it is the active tab. It ships in
// every build because the end-to-end tests drive it in the embedded page.
import { createSignal, For, Show, Suspense, type JSX } from 'solid-js'
import { SessionMapTab } from '../realestate/map/lazy_tabs'

type TabId = 'map' | 'other'

export default function RealEstateDevRoute(): JSX.Element {
  const [active, setActive] = createSignal<TabId>('map')
  const [mapOpen, setMapOpen] = createSignal(true)
  const tabs: { id: TabId; label: string }[] = [
    { id: 'map', label: 'Bản đồ' },
    { id: 'other', label: 'Khác' },
  ]
  return (
    <div data-component="realestate-dev" class="flex h-full w-full flex-col">
      <div data-slot="tab-bar" class="flex h-12 shrink-0 items-center gap-2 border-b border-border-weak-base px-3">
        <For each={tabs}>
          {(tab) => (
            <button
              type="button"
              data-slot="tab"
              data-tab={tab.id}
              class="rounded px-3 py-1 text-14-medium"
              classList={{ 'bg-surface-base-active text-text-strong': active() === tab.id, 'text-text-weak': active() !== tab.id }}
              onClick={() => {
                if (tab.id === 'map') setMapOpen(true)
                setActive(tab.id)
              }}
            >
              {tab.label}
            </button>
          )}
        </For>
        <button type="button" data-slot="close-map" class="ml-auto rounded px-3 py-1 text-text-weak" onClick={() => (setMapOpen(false), setActive('other'))}>
          Đóng bản đồ
        </button>
      </div>
      <div data-slot="tab-layers" class="relative min-h-0 flex-1">
        <Show when={mapOpen()}>
          <div data-slot="map-layer" class="absolute inset-0" style={{ display: active() === 'map' ? 'block' : 'none' }}>
            <Suspense>
              <SessionMapTab isActive={() => active() === 'map'} />
            </Suspense>
          </div>
        </Show>
      </div>
    </div>
  )
}
