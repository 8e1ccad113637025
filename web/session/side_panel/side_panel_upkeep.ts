// The page's reactions for its side panel: before anything else, the active file tab is loaded, the
// stored list is brought to its normal form and `?tab=` is honoured; after the commands, a default
// tab is chosen once the Layout has loaded, and a panel opened empty shows the listings.
import { useParams, useSearchParams } from '@solidjs/router'
import { createEffect, on } from 'solid-js'
import { useSync } from '../../client/contexts'
import { useLayout } from '../../shell/layout'
import { useFile } from '../file'
import { useSidePanelTabs } from './side_panel'
import { defaultActiveTab, normalizedTabs, opensListings, tabFromQuery } from './side_panel_rules'

function useHasDiffs() {
  const params = useParams<{ id?: string }>()
  const sync = useSync()
  return () => (params.id ? (sync.data.session_diff[params.id] ?? []).length > 0 : false)
}

export function useSidePanelTabUpkeep(): void {
  const panel = useSidePanelTabs()
  const file = useFile()
  const layout = useLayout()
  const [search, setSearch] = useSearchParams<{ tab?: string }>()

  createEffect(() => {
    const active = panel.tabs().active()
    const path = active === undefined ? undefined : file.pathFromTab(active)
    if (path !== undefined) void file.load(path)
  })

  createEffect(() => {
    const tabs = panel.tabs()
    const all = tabs.all()
    if (all.length === 0) return
    const normal = normalizedTabs(all, (id) => file.tab(id))
    if (normal !== all) tabs.setAll([...normal])
    const active = tabs.active()
    if (active?.startsWith('file://') && file.tab(active) !== active) tabs.setActive(file.tab(active))
  })

  createEffect(() => {
    const id = tabFromQuery(search.tab)
    if (!id) return
    layout.review.open()
    panel.tabs().open(id)
    setSearch({ tab: undefined }, { replace: true, scroll: false })
  })
}

export function useSidePanelDefaults(): void {
  const panel = useSidePanelTabs()
  const layout = useLayout()
  const hasDiffs = useHasDiffs()

  createEffect(() => {
    if (!layout.ready()) return
    const id = defaultActiveTab(panel.tabs().tabs(), hasDiffs())
    if (id !== undefined) panel.tabs().setActive(id)
  })

  createEffect(
    on(
      () => layout.review.opened(),
      (opened, was) => {
        if (opened && was === false && layout.ready() && opensListings(panel.tabs().tabs(), hasDiffs())) panel.tabs().open('listings')
      },
      { defer: true },
    ),
  )
}
