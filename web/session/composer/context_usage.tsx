// The ring that shows how full the model's context window is, with the session's tokens, usage and
// cost in its tooltip. As a button it opens the side panel's context tab.
import { useParams } from '@solidjs/router'
import { createMemo, Show, splitProps, type JSX } from 'solid-js'
import { useSDK, useSync } from '../../client/contexts'
import { useLayout } from '../../shell/layout'
import { Button, mergeClassList, Tooltip, type ClassProps } from '../../shell/ui'
import { contextUsage, ringGeometry } from './context_usage_data'

export type ProgressCircleProps = ClassProps & {
  percentage?: number
  size?: number
  strokeWidth?: number
  [attribute: string]: unknown
}

export function ProgressCircle(props: ProgressCircleProps): JSX.Element {
  const [local, rest] = splitProps(props, ['percentage', 'size', 'strokeWidth', 'class', 'classList'])
  const stroke = () => local.strokeWidth ?? 3
  const ring = () => ringGeometry(local.percentage, stroke())
  return (
    <svg
      data-component="progress-circle"
      width={local.size ?? 16}
      height={local.size ?? 16}
      viewBox="0 0 16 16"
      fill="none"
      classList={mergeClassList(local)}
      {...rest}
    >
      <circle data-slot="progress-circle-background" cx="8" cy="8" r={ring().radius} stroke-width={stroke()} />
      <circle
        data-slot="progress-circle-progress"
        cx="8"
        cy="8"
        r={ring().radius}
        stroke-width={stroke()}
        stroke-dasharray={String(ring().circumference)}
        stroke-dashoffset={ring().offset}
      />
    </svg>
  )
}

export function ContextUsage(props: { variant?: 'button' | 'indicator' }): JSX.Element {
  const params = useParams<{ id?: string }>()
  const sync = useSync()
  const sdk = useSDK()
  const layout = useLayout()
  const figures = createMemo(() => contextUsage(params.id ? (sync.data.message[params.id] ?? []) : [], sync.data.provider.all))

  const openContextTab = () => {
    const id = params.id
    if (!id) return
    layout.review.open()
    const tabs = layout.tabs({ directory: sdk.directory, session: id })
    tabs.open('context')
    tabs.setActive('context')
  }

  const ring = () => (
    <div data-slot="context-usage-ring">
      <ProgressCircle size={16} strokeWidth={2} percentage={figures().usage?.percentage ?? 0} />
    </div>
  )
  const row = (value: string, label: string) => (
    <div data-slot="context-usage-row">
      <span data-slot="context-usage-value">{value}</span>
      <span data-slot="context-usage-label">{label}</span>
    </div>
  )

  return (
    <Show when={params.id}>
      <Tooltip
        placement="top"
        value={
          <div data-component="context-usage-tooltip">
            <Show when={figures().usage}>
              {(usage) => (
                <>
                  {row(usage().tokens, 'Tokens')}
                  {row(`${usage().percentage ?? 0}%`, 'Usage')}
                </>
              )}
            </Show>
            {row(figures().cost, 'Cost')}
            <Show when={(props.variant ?? 'button') === 'button'}>
              <div data-slot="context-usage-hint">Click to view context</div>
            </Show>
          </div>
        }
      >
        <Show when={(props.variant ?? 'button') === 'button'} fallback={ring()}>
          <Button variant="ghost" class="context-usage-button" aria-label="View context" onClick={openContextTab}>
            {ring()}
          </Button>
        </Show>
      </Tooltip>
    </Show>
  )
}
