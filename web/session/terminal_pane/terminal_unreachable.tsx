// What a terminal tab shows once its socket has failed three times in a row: cloning again would
// only start more shells that cannot be reached, so the user decides when to try once more.
import type { JSX } from 'solid-js'
import { Button } from '../../shell/ui'
import './terminal_pane.css'

export function TerminalUnreachable(props: { onRetry: () => void }): JSX.Element {
  return (
    <div data-component="terminal-unreachable">
      <span>The terminal could not connect.</span>
      <Button variant="secondary" size="small" onClick={() => props.onRetry()}>
        Retry
      </Button>
    </div>
  )
}
