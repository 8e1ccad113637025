// The row under the composer's editor: agent, model, thinking effort and auto-accept on the left
// (or the shell indicator), context usage, attach and send/stop on the right.
import { Show, type JSX } from 'solid-js'
import { useLocal, usePermission, useSDK } from '../../client/contexts'
import { useCommand } from '../../shell/command'
import { Button, Icon, IconButton, KeybindTooltip, Select, Tooltip } from '../../shell/ui'
import { ContextUsage } from './context_usage'
import { ModelChooser } from './model_chooser'
import type { ComposerMode } from './send'

export interface ControlBarProps {
  mode: ComposerMode
  sessionID: string | undefined
  working: boolean
  dirty: boolean
  onAttach: () => void
}

export function ControlBar(props: ControlBarProps): JSX.Element {
  const local = useLocal()
  const command = useCommand()
  const permission = usePermission()
  const sdk = useSDK()

  const autoAccepting = () => !!props.sessionID && permission.isAutoAccepting(props.sessionID, sdk.directory)

  return (
    <div data-slot="composer-control-bar">
      <div data-slot="composer-controls-left">
        <Show
          when={props.mode === 'normal'}
          fallback={
            <div data-slot="composer-shell-indicator">
              <Icon name="console" size="small" />
              <span data-slot="composer-shell-label">Shell</span>
              <span data-slot="composer-shell-hint">esc to exit</span>
            </div>
          }
        >
          <KeybindTooltip placement="top" title="Cycle agent" keybind={command.keybind('agent.cycle')}>
            <Select
              data-slot="composer-agent-select"
              variant="ghost"
              options={local.agent.list().map((agent) => agent.name)}
              current={local.agent.current()?.name ?? ''}
              onSelect={(name) => name && local.agent.set(name)}
            />
          </KeybindTooltip>
          <KeybindTooltip placement="top" title="Choose model" keybind={command.keybind('model.choose')}>
            <ModelChooser>
              <Button variant="ghost" data-slot="composer-model-button">
                {local.model.current()?.name ?? 'Select model'}
                <Icon name="chevron-down" size="small" />
              </Button>
            </ModelChooser>
          </KeybindTooltip>
          <Show when={local.model.variant.list().length > 0}>
            <KeybindTooltip placement="top" title="Thinking effort" keybind={command.keybind('model.variant.cycle')}>
              <Button variant="ghost" data-slot="composer-effort-button" onClick={() => local.model.variant.cycle()}>
                {local.model.variant.current() ?? 'Default'}
              </Button>
            </KeybindTooltip>
          </Show>
          <Show when={permission.permissionsEnabled() && props.sessionID}>
            {(sessionID) => (
              <KeybindTooltip placement="top" title="Auto-accept edits" keybind={command.keybind('permissions.autoaccept')}>
                <IconButton
                  icon="chevron-double-right"
                  variant="ghost"
                  data-slot="composer-auto-accept"
                  data-on={autoAccepting() ? 'true' : undefined}
                  aria-label="Auto-accept edits"
                  aria-pressed={autoAccepting()}
                  onClick={() => permission.toggleAutoAccept(sessionID(), sdk.directory)}
                />
              </KeybindTooltip>
            )}
          </Show>
        </Show>
      </div>
      <div data-slot="composer-controls-right">
        <ContextUsage variant="button" />
        <Show when={props.mode === 'normal'}>
          <Tooltip placement="top" value="Attach file">
            <IconButton
              icon="photo"
              variant="ghost"
              data-slot="composer-attach"
              aria-label="Attach file"
              onClick={() => props.onAttach()}
            />
          </Tooltip>
        </Show>
        <Tooltip
          placement="top"
          inactive={!props.dirty && !props.working}
          value={
            <Show
              when={props.working}
              fallback={
                <div data-slot="composer-send-tip">
                  Send <Icon name="enter" size="small" />
                </div>
              }
            >
              <div data-slot="composer-send-tip">
                Stop <span data-slot="composer-send-tip-key">ESC</span>
              </div>
            </Show>
          }
        >
          <IconButton
            type="submit"
            variant="primary"
            data-slot="composer-send"
            icon={props.working ? 'stop' : 'arrow-up'}
            aria-label={props.working ? 'Stop' : 'Send'}
            disabled={!props.dirty && !props.working}
          />
        </Tooltip>
      </div>
    </div>
  )
}
