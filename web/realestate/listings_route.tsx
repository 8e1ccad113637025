// The listings tab on a page of its own, for the working directory of the app shell, with that
// directory's prompt draft for its suggested prompts. A link's query (district, category, price and
// area ranges) is handed to the tab as its incoming filter.
import { useLocation } from '@solidjs/router'
import { createEffect, type JSX } from 'solid-js'
import { useSDK } from '../client/contexts'
import { PromptProvider } from '../session/prompt'
import { useLayout } from '../shell/layout'
import { SessionListingsTab } from './listings_tab'
import { filterFromQuery, setPendingListingsFilter } from './pending_filter'

export default function ListingsRoute(): JSX.Element {
  const layout = useLayout()
  const sdk = useSDK()
  const location = useLocation()
  createEffect(() => {
    const incoming = filterFromQuery(new URLSearchParams(location.search))
    if (incoming) setPendingListingsFilter(incoming)
  })
  return (
    <PromptProvider>
      <div data-component="listings-route" class="h-full w-full max-w-[880px] border-r border-border-weak-base bg-background-base">
        <SessionListingsTab view={() => layout.view(sdk.directory)} />
      </div>
    </PromptProvider>
  )
}
