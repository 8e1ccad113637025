// The terminal panel along the bottom of the window: a resizable strip of reorderable terminal tabs
// and the pane of the selected one.
import { closestCenter, createSortable, DragDropProvider, DragDropSensors, DragOverlay, SortableProvider } from '@thisbeyond/solid-dnd'
import { For, Show, type JSX } from 'solid-js'
import { useCommand } from '../../shell/command'
import { useLayout } from '../../shell/layout'
import { IconButton, KeybindTooltip, ResizeHandle, Tabs } from '../../shell/ui'
import { useTerminal, type TerminalTab } from '../terminal'
import { ConstrainDragYAxis, createTabDrag, createUserTabChoice } from '../ui'
import { TerminalPane } from '../terminal_pane/terminal_pane'
import { TerminalUnreachable } from '../terminal_pane/terminal_unreachable'

export const TERMINAL_MIN_HEIGHT = 100
export const TERMINAL_COLLAPSE_BELOW = 50

export function TerminalPanel(): JSX.Element {
  const layout = useLayout()
  const terminal = useTerminal()
  const command = useCommand()
  const choice = createUserTabChoice((id) => terminal.open(id))
  const ids = () => terminal.all().map((tab) => tab.id)
  const drag = createTabDrag(ids, (id, index) => terminal.move(id, index))
  const dragged = () => terminal.all().find((tab) => tab.id === drag.active())

  return (
    <div data-component="terminal-panel" style={{ height: `${layout.terminal.height()}px` }}>
      <ResizeHandle
        direction="vertical"
        size={layout.terminal.height()}
        min={TERMINAL_MIN_HEIGHT}
        max={window.innerHeight * 0.6}
        collapseThreshold={TERMINAL_COLLAPSE_BELOW}
        onResize={(height) => layout.terminal.resize(height)}
        onCollapse={() => layout.terminal.close()}
      />
      <DragDropProvider
        onDragStart={drag.onDragStart}
        onDragOver={drag.onDragOver}
        onDragEnd={drag.onDragEnd}
        collisionDetector={closestCenter}
      >
        <DragDropSensors />
        <ConstrainDragYAxis />
        <Tabs
          variant="alt"
          value={terminal.active()}
          onChange={choice.onChange}
          oncapture:pointerdown={choice.onPress}
          oncapture:click={choice.onPress}
          oncapture:keydown={choice.onPress}
          class="terminal-tabs"
        >
          <Tabs.List>
            <SortableProvider ids={ids()}>
              <For each={terminal.all()}>{(tab) => <SortableTerminalTab tab={tab} closable={terminal.all().length > 1} />}</For>
            </SortableProvider>
            <KeybindTooltip title="New terminal" keybind={command.keybind('terminal.new')}>
              <IconButton icon="plus-small" variant="ghost" size="large" aria-label="New terminal" onClick={() => terminal.new()} />
            </KeybindTooltip>
          </Tabs.List>
          <For each={terminal.all()}>
            {(tab) => (
              <Tabs.Content value={tab.id}>
                {/* Keyed by the terminal's id: a clone gives the tab a new server terminal, and only a
                    new pane connects to it. */}
                <Show when={terminal.active() === tab.id && tab.id} keyed>
                  {(id) => (
                    <SelectedTerminalPane
                      pty={tab}
                      onCleanup={(record) => terminal.update(record)}
                      onConnectError={() => void terminal.connectFailed(id)}
                    />
                  )}
                </Show>
              </Tabs.Content>
            )}
          </For>
        </Tabs>
        <DragOverlay>
          <Show when={dragged()}>{(tab) => <div data-slot="terminal-drag-overlay">{tab().title}</div>}</Show>
        </DragOverlay>
      </DragDropProvider>
    </div>
  )
}

function SortableTerminalTab(props: { tab: TerminalTab; closable: boolean }): JSX.Element {
  const terminal = useTerminal()
  const sortable = createSortable(props.tab.id)
  return (
    <div ref={(element) => sortable(element)} data-slot="terminal-tab" style={{ opacity: sortable.isActiveDraggable ? 0 : undefined }}>
      <Tabs.Trigger
        value={props.tab.id}
        onMiddleClick={() => {}}
        closeButton={
          props.closable ? (
            <IconButton icon="close" variant="ghost" aria-label="Close terminal" onClick={() => terminal.close(props.tab.id)} />
          ) : undefined
        }
      >
        {props.tab.title}
      </Tabs.Trigger>
    </div>
  )
}

/** The pane of the selected terminal tab, or the way to retry one that could not connect. */
function SelectedTerminalPane(props: {
  pty: TerminalTab
  onCleanup: (tab: Partial<TerminalTab> & { id: string }) => void
  onConnectError: () => void
}): JSX.Element {
  const terminal = useTerminal()
  return (
    <Show when={!terminal.unreachable(props.pty.id)} fallback={<TerminalUnreachable onRetry={() => void terminal.retry(props.pty.id)} />}>
      <TerminalPane
        pty={props.pty}
        onCleanup={props.onCleanup}
        onConnectError={props.onConnectError}
        onConnect={() => terminal.connected(props.pty.id)}
      />
    </Show>
  )
}
