// The context tab: how much of the model's context window the session uses, what it has cost, an
// estimate of where the last request's input came from, the system prompt in use and every message
// as raw JSON. It only reads; the event stream keeps it current while a reply streams in.
import { useParams } from '@solidjs/router'
import { createMemo, For, Show, type Accessor, type JSX } from 'solid-js'
import { useSync } from '../../client/contexts'
import { fnv1aHash } from '../../client/text_codecs'
import type { Message, Session } from '../../client/types'
import { Accordion, Icon, StickyAccordionHeader } from '../../shell/ui'
import type { TabView } from '../external_views'
import { Markdown } from '../markdown'
import { useCodeComponent } from '../renderers'
import { createScrollMemory } from '../ui/scroll_memory'
import { characterCounts, contextBreakdown, contextStats, formatCost, formatNumber, formatPercent, formatTime } from './context_stats'
import './session_context_tab.css'

export interface SessionContextTabProps {
  messages: Accessor<readonly Message[]>
  visibleUserMessages: Accessor<readonly Message[]>
  view: Accessor<TabView>
  info: Accessor<Session | undefined>
}

export function SessionContextTab(props: SessionContextTabProps): JSX.Element {
  const sync = useSync()
  const params = useParams<{ id?: string }>()
  const Code = useCodeComponent()
  const stats = createMemo(() => contextStats(props.messages(), props.visibleUserMessages(), sync.data.provider.all ?? []))

  // The estimate is redone only when the request it describes changes, not on every streamed part.
  const breakdownKey = createMemo(
    () => {
      const last = stats().last
      const input = last ? Number((last.tokens as { input?: unknown } | undefined)?.input ?? 0) : 0
      return { id: last?.id, input, count: props.messages().length, system: stats().systemPrompt }
    },
    undefined,
    { equals: (a, b) => a.id === b.id && a.input === b.input && a.count === b.count && a.system === b.system },
  )
  const breakdown = createMemo(() => {
    const key = breakdownKey()
    if (!key.id || !(key.input > 0)) return []
    return contextBreakdown(
      characterCounts(props.messages(), (id) => sync.data.part[id], key.system),
      key.input,
    )
  })

  const memory = createScrollMemory(
    props.view,
    () => 'context',
    () => props.messages().length,
  )

  const cells = (): [string, string][] => {
    const s = stats()
    const t = s.tokens
    return [
      ['Phiên', props.info()?.title || params.id || '—'],
      ['Tin nhắn', formatNumber(s.counts.all)],
      ['Nhà cung cấp', s.last ? (s.providerName ?? '—') : '—'],
      ['Mô hình', s.last ? (s.modelName ?? '—') : '—'],
      ['Giới hạn ngữ cảnh', formatNumber(s.limit)],
      ['Tổng token', formatNumber(s.total)],
      ['Sử dụng', formatPercent(s.usage)],
      ['Token đầu vào', formatNumber(t?.input)],
      ['Token đầu ra', formatNumber(t?.output)],
      ['Token suy luận', formatNumber(t?.reasoning)],
      ['Token bộ nhớ đệm (đọc/ghi)', `${formatNumber(t?.cacheRead)} / ${formatNumber(t?.cacheWrite)}`],
      ['Tin nhắn người dùng', formatNumber(s.counts.user)],
      ['Tin nhắn trợ lý', formatNumber(s.counts.assistant)],
      ['Tổng chi phí', formatCost(s.cost)],
      ['Phiên được tạo', formatTime(props.info()?.time?.created)],
      ['Hoạt động cuối', formatTime(s.last?.time?.created)],
    ]
  }

  const rawJson = (message: Message) => JSON.stringify({ message, parts: sync.data.part[message.id] ?? [] }, null, 2)

  return (
    <div data-component="session-context-tab" ref={memory.ref} onScroll={memory.onScroll}>
      <div data-slot="context-content">
        <div data-slot="context-stats">
          <For each={cells()}>
            {([label, value]) => (
              <div data-slot="context-stat">
                <div data-slot="context-stat-label">{label}</div>
                <div data-slot="context-stat-value">{value}</div>
              </div>
            )}
          </For>
        </div>

        <Show when={breakdown().length > 0}>
          <section data-slot="context-breakdown">
            <h3 data-slot="context-title">Phân tích ngữ cảnh</h3>
            <div data-slot="context-bar">
              <For each={breakdown()}>
                {(segment) => (
                  <div
                    data-slot="context-bar-segment"
                    data-key={segment.key}
                    style={{ width: `${segment.share}%`, 'background-color': segment.color }}
                  />
                )}
              </For>
            </div>
            <div data-slot="context-legend">
              <For each={breakdown()}>
                {(segment) => (
                  <div data-slot="context-legend-item" data-key={segment.key}>
                    <span data-slot="context-swatch" style={{ 'background-color': segment.color }} />
                    <span data-slot="context-legend-label">{segment.label}</span>
                    <span data-slot="context-legend-percent">{segment.percent}</span>
                  </div>
                )}
              </For>
            </div>
          </section>
        </Show>

        <Show when={stats().systemPrompt}>
          {(system) => (
            <section data-slot="context-system">
              <h3 data-slot="context-title">Prompt hệ thống</h3>
              <div data-slot="context-system-box">
                <Markdown text={system()} class="context-system-markdown" />
              </div>
            </section>
          )}
        </Show>

        <section data-slot="context-raw">
          <h3 data-slot="context-title">Tin nhắn gốc</h3>
          <Accordion multiple>
            <For each={props.messages()}>
              {(message) => (
                <Accordion.Item value={message.id}>
                  <StickyAccordionHeader>
                    <Accordion.Trigger>
                      <div data-slot="context-raw-trigger">
                        <span data-slot="context-raw-role">
                          {message.role} <span data-slot="context-raw-id">• {message.id}</span>
                        </span>
                        <span data-slot="context-raw-date">{formatTime(message.time?.created)}</span>
                        <Icon name="chevron-grabber-vertical" size="small" />
                      </div>
                    </Accordion.Trigger>
                  </StickyAccordionHeader>
                  <Accordion.Content>
                    <div data-slot="context-raw-content">
                      <Code
                        file={{
                          name: `${message.role}-${message.id}.json`,
                          contents: rawJson(message),
                          cacheKey: fnv1aHash(rawJson(message)),
                        }}
                        overflow="wrap"
                      />
                    </div>
                  </Accordion.Content>
                </Accordion.Item>
              )}
            </For>
          </Accordion>
        </section>
      </div>
    </div>
  )
}
