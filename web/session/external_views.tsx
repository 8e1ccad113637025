// Views the session page shows but does not own: the provider dialogs of the settings and the
// real-estate tab bodies of the side panel. Their folders sit above the session view, so the
// page's composition hands them in; a view not handed in leaves its place empty.
import { createContext, useContext, type Accessor, type Component, type JSX } from 'solid-js'
import type { ScrollPosition } from '../shell/layout'

/** The part of the Layout view of a session key that the tab bodies keep their scroll in. */
export interface TabView {
  scroll(panel: string): ScrollPosition | undefined
  setScroll(panel: string, position: ScrollPosition): void
}

export interface ExternalViews {
  ProviderListDialog?: Component
  ProviderConnectDialog?: Component<{ provider: string }>
  ListingsTab?: Component<{ view: Accessor<TabView> }>
  CustomersTab?: Component<{ view: Accessor<TabView> }>
  MapTab?: Component<{ view: Accessor<TabView>; isActive: Accessor<boolean> }>
  ExploreTab?: Component<{ isActive: Accessor<boolean>; onSendToChat: (code: string) => void }>
}

const ExternalViewsContext = createContext<ExternalViews>({})

export function ExternalViewsProvider(props: { views: ExternalViews; children?: JSX.Element }): JSX.Element {
  return <ExternalViewsContext.Provider value={props.views}>{props.children}</ExternalViewsContext.Provider>
}

export const useExternalViews = (): ExternalViews => useContext(ExternalViewsContext)
