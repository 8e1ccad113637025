// The side panel's explore tab: the working directory's active listings on the map, one marker for
// each that has a place, and the same listings in a resizable drawer below. Hovering a row or a
// marker highlights both; a row click selects the listing and flies to it, a marker click selects it
// and scrolls the list to it. The drawer height and the map position live in the Layout.
import { createEffect, createMemo, createSignal, on, onCleanup, onMount, Show, type Accessor, type JSX } from 'solid-js'
import { useGlobalSDK, useSDK } from '../../client/contexts'
import { useAuth } from '../../shell/auth'
import { useDialog } from '../../shell/dialog'
import { catchFallenFocus } from '../../shell/focus_handover'
import { useLayout } from '../../shell/layout'
import { ListingDetailPanel } from '../listing_detail_panel'
import { SelectedRecordPanel } from '../selected_record_panel'
import { createListingsController } from '../listings_controller'
import { ExploreDrawer, ExploreReopenButton } from './explore_drawer'
import { DRAWER_DEFAULT_HEIGHT, drawerMaxHeight, exploreFilter, listingMarkers, reopenHeight } from './explore_listings'
import { MapView } from './map_view'

export interface SessionExploreTabProps {
  /** Starts a chat message about the listing with this code. */
  onSendToChat?: (code: string) => void
  /** Whether the tab is shown: its detail panel, drawn outside the tab's layer, shows only then. */
  isActive?: Accessor<boolean>
}

export default function SessionExploreTab(props: SessionExploreTabProps): JSX.Element {
  const sdk = useSDK()
  const globalSDK = useGlobalSDK()
  const dialog = useDialog()
  const layout = useLayout()
  const auth = useAuth()
  const listings = createListingsController({ client: sdk.client, closeDialog: () => dialog.close(), initial: exploreFilter() })
  const [highlighted, setHighlighted] = createSignal<string>()
  const [focus, setFocus] = createSignal<string>()
  const [lastVisible, setLastVisible] = createSignal(DRAWER_DEFAULT_HEIGHT)
  const [tabHeight, setTabHeight] = createSignal<number>()
  // A new map view for each retry after a failure of the map.
  const [mapAttempt, setMapAttempt] = createSignal(1)
  let root: HTMLDivElement | undefined

  onMount(() => void listings.fetch())
  createEffect(on(listings.filter, () => void listings.fetch(), { defer: true }))
  const stop = globalSDK.event.on(sdk.directory, (event) => {
    if (event.type === 'zelvo.listing.changed') void listings.refresh()
  })
  onCleanup(stop)

  // The drawer's limit follows the tab: measured when the tab is shown (a hidden tab measures 0)
  // and whenever it is resized, not only once at mount.
  onMount(() => {
    const measure = () => setTabHeight(root?.parentElement ? root.clientHeight : undefined)
    measure()
    if (typeof ResizeObserver === 'undefined' || !root) return
    const observer = new ResizeObserver(measure)
    observer.observe(root)
    onCleanup(() => observer.disconnect())
  })

  const page = () => listings.page()?.data ?? []
  const markers = createMemo(() => listingMarkers(page()))
  const selectedId = () => {
    const current = listings.selected()
    return current === undefined ? undefined : String(current.id)
  }
  const find = (id: string) => page().find((l) => String(l.id) === id)

  function selectFromList(id: string) {
    if (selectedId() === id) return
    const listing = find(id)
    if (!listing) return
    listings.select(listing)
    setFocus(id)
  }

  function selectFromMap(id: string) {
    const listing = find(id)
    if (listing && selectedId() !== id) listings.select(listing)
    setFocus(undefined)
  }

  const height = () => layout.explore.drawerHeight()
  const resize = (next: number) => {
    const shown = height() > 0
    layout.explore.resize(next)
    // The drawer's hide button goes with the drawer, and the reopen button as the drawer comes back:
    // their focus goes to what took their place (the drawer itself, not its hide button, whose
    // tooltip would open over the map).
    if (shown !== next > 0) {
      catchFallenFocus(
        root?.querySelector<HTMLElement>(next > 0 ? '[data-component="explore-drawer"]' : '[data-component="explore-reopen"]'),
      )
    }
  }

  return (
    <div
      ref={root}
      // Focusable to hold the focus of what goes when pressed: the map's "Thử lại", the panel's close cross.
      tabIndex={-1}
      data-component="session-explore-tab"
      class="relative flex h-full w-full flex-col overflow-hidden outline-none"
    >
      <div data-slot="explore-map" class="relative min-h-0 flex-1">
        <Show when={mapAttempt()} keyed>
          {(_attempt: number) => (
            <MapView
              class="h-full w-full"
              accessToken={auth.accessToken}
              markers={markers()}
              highlightedId={highlighted()}
              selectedId={selectedId()}
              focusOnId={focus()}
              onMarkerClick={selectFromMap}
              onMarkerHover={setHighlighted}
              onFocusComplete={() => setFocus(undefined)}
              initialViewport={layout.explore.mapViewport()}
              onViewportChange={(viewport) => layout.explore.setMapViewport(viewport)}
              onRetry={() => {
                setMapAttempt((n) => n + 1)
                catchFallenFocus(root)
              }}
              isActive
            />
          )}
        </Show>
      </div>
      <ExploreDrawer
        height={height()}
        maxHeight={drawerMaxHeight(tabHeight())}
        onResize={resize}
        listings={page()}
        total={listings.page()?.total ?? 0}
        loading={listings.loading()}
        selected={selectedId()}
        highlighted={highlighted()}
        onSelect={selectFromList}
        onHover={setHighlighted}
        onSendToChat={() => {
          const code = listings.selected()?.code
          if (code !== undefined) props.onSendToChat?.(code)
        }}
        filters={listings.filter()}
        onFiltersChange={(next) => listings.setCategory(next.category)}
        markersCount={markers().length}
        onLastVisibleHeightChange={setLastVisible}
      />
      <Show when={height() === 0}>
        <ExploreReopenButton onClick={() => resize(reopenHeight(lastVisible()))} />
      </Show>
      {/* The panel lies outside the tab's layer, which hides only what is inside it. */}
      <Show when={props.isActive?.() ?? true}>
        <SelectedRecordPanel selected={listings.selected} returnFocus={() => root}>
          {(listing) => (
            <ListingDetailPanel
              listing={listing()}
              onClose={listings.clearSelection}
              onDelete={listings.remove}
              onUpdate={listings.update}
              actionLoading={listings.actionLoading()}
            />
          )}
        </SelectedRecordPanel>
      </Show>
    </div>
  )
}
