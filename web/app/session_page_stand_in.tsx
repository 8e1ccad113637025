// Loaded on demand for /session/:id? until the session view is built: names the open session.
import { useParams } from '@solidjs/router'
import type { JSX } from 'solid-js'
import { useSync } from '../client/contexts'

export default function SessionPageStandIn(): JSX.Element {
  const params = useParams<{ id?: string }>()
  const sync = useSync()
  const title = () => {
    const id = params.id
    if (!id) return 'New session'
    return sync.data.session.find((s) => s.id === id)?.title || 'New session'
  }
  return (
    <div data-component="session-page" class="flex h-full w-full items-center justify-center">
      <h1 data-slot="session-title" class="text-20-medium text-text-strong">{title()}</h1>
    </div>
  )
}
