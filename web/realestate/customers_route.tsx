// The customers tab on a page of its own, for the working directory of the app shell, with that
// directory's prompt draft for its suggested prompts.
import type { JSX } from 'solid-js'
import { useSDK } from '../client/contexts'
import { PromptProvider } from '../session/prompt'
import { useLayout } from '../shell/layout'
import { SessionCustomersTab } from './customers_tab'

export default function CustomersRoute(): JSX.Element {
  const layout = useLayout()
  const sdk = useSDK()
  return (
    <PromptProvider>
      <div data-component="customers-route" class="h-full w-full max-w-[880px] border-r border-border-weak-base bg-background-base">
        <SessionCustomersTab view={() => layout.view(sdk.directory)} />
      </div>
    </PromptProvider>
  )
}
