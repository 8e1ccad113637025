// A file's errors as the language server reported them, under the edit and write cards.
import { For, Show, type JSX } from 'solid-js'
import type { Diagnostic } from './part_text'

export function Diagnostics(props: { diagnostics: readonly Diagnostic[] }): JSX.Element {
  return (
    <Show when={props.diagnostics.length > 0}>
      <div data-component="diagnostics">
        <For each={props.diagnostics}>
          {(diagnostic) => (
            <div data-slot="diagnostic">
              <span data-slot="diagnostic-label">Error</span>
              <span data-slot="diagnostic-location">
                [{(diagnostic.range?.start?.line ?? 0) + 1}:{(diagnostic.range?.start?.character ?? 0) + 1}]
              </span>
              <span data-slot="diagnostic-message">{diagnostic.message}</span>
            </div>
          )}
        </For>
      </div>
    </Show>
  )
}
