// A development route that hosts the map tabs the way the session page's side panel will: each in
// its own layer, mounted while its tab is open and shown only while it is the active tab. "Gửi Chat"
// of the explore tab fills the directory's prompt draft and closes the tab, as the side panel does;
// the draft is shown above the tabs until a composer shows it. The route ships in every build
// because the end-to-end tests drive it in the embedded page.
import { createSignal, For, Show, Suspense, type JSX } from 'solid-js'
import { SessionExploreTab, SessionMapTab } from '../realestate/map/lazy_tabs'
import { PromptProvider, usePrompt } from '../session/prompt'

type TabId = 'map' | 'explore' | 'other'

export default function RealEstateDevRoute(): JSX.Element {
  return (
    <PromptProvider>
      <RealEstateTabs />
    </PromptProvider>
  )
}

function RealEstateTabs(): JSX.Element {
  const prompt = usePrompt()
  const [active, setActive] = createSignal<TabId>('map')
  const [open, setOpen] = createSignal<Record<'map' | 'explore', boolean>>({ map: true, explore: false })
  // The draft becomes the one text part "Listing <code>: ", the cursor left where it was.
  const sendToChat = (code: string) => {
    const content = `Listing ${code}: `
    prompt.set([{ type: 'text', content, start: 0, end: content.length }])
    close('explore')
  }
  const tabs: { id: TabId; label: string }[] = [
    { id: 'map', label: 'Bản đồ' },
    { id: 'explore', label: 'Khám Phá' },
    { id: 'other', label: 'Khác' },
  ]
  const show = (id: TabId) => {
    if (id !== 'other') setOpen((o) => ({ ...o, [id]: true }))
    setActive(id)
  }
  const close = (id: 'map' | 'explore') => {
    setOpen((o) => ({ ...o, [id]: false }))
    if (active() === id) setActive('other')
  }
  const layer = (id: 'map' | 'explore', body: () => JSX.Element) => (
    <Show when={open()[id]}>
      <div data-slot={`${id}-layer`} class="absolute inset-0" style={{ display: active() === id ? 'block' : 'none' }}>
        <Suspense>{body()}</Suspense>
      </div>
    </Show>
  )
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
              onClick={() => show(tab.id)}
            >
              {tab.label}
            </button>
          )}
        </For>
        <div data-slot="prompt-draft" class="ml-4 min-w-0 flex-1 truncate text-12-regular text-text-weak">
          {prompt
            .current()
            .map((part) => ('content' in part ? part.content : ''))
            .join('')}
        </div>
        <button type="button" data-slot="close-map" class="rounded px-3 py-1 text-text-weak" onClick={() => close('map')}>
          Đóng bản đồ
        </button>
      </div>
      <div data-slot="tab-layers" class="relative min-h-0 flex-1">
        {layer('map', () => (
          <SessionMapTab isActive={() => active() === 'map'} />
        ))}
        {layer('explore', () => (
          <SessionExploreTab isActive={() => active() === 'explore'} onSendToChat={sendToChat} />
        ))}
      </div>
    </div>
  )
}
