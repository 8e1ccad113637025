// The three answers to a tool call that waits for the user's consent.
import { For, Show, type JSX } from 'solid-js'
import type { PermissionRequest } from '../../client/types'
import { Button } from '../../shell/ui'
import { useData, type PermissionResponse } from '../data'
import { createReplySender } from './reply_sender'
import './prompts.css'

const choices: { label: string; variant: 'ghost' | 'secondary' | 'primary'; response: PermissionResponse }[] = [
  { label: 'Deny', variant: 'ghost', response: 'reject' },
  { label: 'Allow always', variant: 'secondary', response: 'always' },
  { label: 'Allow once', variant: 'primary', response: 'once' },
]

export function PermissionPrompt(props: { request: PermissionRequest }): JSX.Element {
  const data = useData()
  const sender = createReplySender()
  const respond = (response: PermissionResponse) =>
    sender.send(
      data.respondToPermission &&
        (() => data.respondToPermission({ sessionID: props.request.sessionID, permissionID: props.request.id, response })),
    )
  return (
    <div data-component="permission-prompt">
      <Show when={sender.error()}>
        {(message) => <div data-slot="permission-error">Could not send the answer: {message()}. Try again.</div>}
      </Show>
      <div data-slot="permission-actions">
        <For each={choices}>
          {(choice) => (
            <Button variant={choice.variant} size="small" disabled={sender.sending()} onClick={() => respond(choice.response)}>
              {choice.label}
            </Button>
          )}
        </For>
      </div>
    </div>
  )
}
