// The figures of the context tab: what the newest reply used of the model's context window, what
// the session cost, and an estimate of where the last request's input tokens came from.
import type { Message, Part } from '../../client/types'

interface TokenCounts {
  input?: unknown
  output?: unknown
  reasoning?: unknown
  cache?: { read?: unknown; write?: unknown }
}

interface ProviderModels {
  id: string
  name?: string
  models?: Record<string, { name?: string; limit?: { context?: unknown } } | undefined>
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)
const tokensOf = (message: Message) => (message.tokens ?? {}) as TokenCounts

export function tokenTotal(message: Message): number {
  const t = tokensOf(message)
  return num(t.input) + num(t.output) + num(t.reasoning) + num(t.cache?.read) + num(t.cache?.write)
}

/** The last reply that used any tokens. */
export function lastUsage(messages: readonly Message[]): Message | undefined {
  for (let i = messages.length - 1; i >= 0; i--) {
    if (messages[i].role === 'assistant' && tokenTotal(messages[i]) > 0) return messages[i]
  }
  return undefined
}

export interface ContextStats {
  last?: Message
  providerName?: string
  modelName?: string
  limit?: number
  total?: number
  usage?: number
  tokens?: { input: number; output: number; reasoning: number; cacheRead: number; cacheWrite: number }
  cost: number
  counts: { all: number; user: number; assistant: number }
  systemPrompt?: string
}

export function contextStats(
  messages: readonly Message[],
  visibleUserMessages: readonly Message[],
  providers: readonly ProviderModels[],
): ContextStats {
  let cost = 0
  let user = 0
  let assistant = 0
  for (const message of messages) {
    if (message.role === 'assistant') {
      assistant++
      cost += num(message.cost)
    } else if (message.role === 'user') user++
  }
  const stats: ContextStats = { cost, counts: { all: messages.length, user, assistant }, systemPrompt: systemPromptOf(visibleUserMessages) }

  const last = lastUsage(messages)
  if (!last) return stats
  const provider = providers.find((p) => p.id === last.providerID)
  const model = provider?.models?.[String(last.modelID)]
  const limit = typeof model?.limit?.context === 'number' ? model.limit.context : undefined
  const total = tokenTotal(last)
  const t = tokensOf(last)
  return {
    ...stats,
    last,
    providerName: provider?.name || (last.providerID as string | undefined),
    modelName: model?.name || (last.modelID as string | undefined),
    limit,
    total,
    usage: limit ? Math.round((total / limit) * 100) : undefined,
    tokens: {
      input: num(t.input),
      output: num(t.output),
      reasoning: num(t.reasoning),
      cacheRead: num(t.cache?.read),
      cacheWrite: num(t.cache?.write),
    },
  }
}

/** The system prompt of the last visible user message that has one, trimmed; none when only blanks. */
export function systemPromptOf(visibleUserMessages: readonly Message[]): string | undefined {
  for (let i = visibleUserMessages.length - 1; i >= 0; i--) {
    const system = visibleUserMessages[i].system
    if (typeof system === 'string' && system !== '') return system.trim() || undefined
  }
  return undefined
}

export type BreakdownKey = 'system' | 'user' | 'assistant' | 'tool' | 'other'

export interface BreakdownSegment {
  key: BreakdownKey
  label: string
  color: string
  tokens: number
  /** Share of the input in percent: the bar's width. */
  share: number
  /** The share rounded to one decimal, without a trailing ".0", and "%". */
  percent: string
}

const SEGMENTS: { key: BreakdownKey; label: string; color: string }[] = [
  { key: 'system', label: 'Hệ thống', color: 'var(--syntax-info)' },
  { key: 'user', label: 'Người dùng', color: 'var(--syntax-success)' },
  { key: 'assistant', label: 'Trợ lý', color: 'var(--syntax-property)' },
  { key: 'tool', label: 'Gọi công cụ', color: 'var(--syntax-warning)' },
  // Tool definitions and the rest of the request that no message shows.
  { key: 'other', label: 'Khác', color: 'var(--syntax-comment)' },
]

const length = (value: unknown) => (typeof value === 'string' ? value.length : 0)

/** Characters per origin over the messages' parts. */
export function characterCounts(
  messages: readonly Message[],
  partsOf: (messageID: string) => readonly Part[] | undefined,
  systemPrompt: string | undefined,
) {
  const chars = { system: length(systemPrompt), user: 0, assistant: 0, tool: 0 }
  for (const message of messages) {
    for (const part of partsOf(message.id) ?? []) {
      const p = part as Record<string, any>
      if (message.role === 'user') {
        if (p.type === 'text') chars.user += length(p.text)
        else if (p.type === 'file') chars.user += length(p.source?.text?.value)
        else if (p.type === 'agent') chars.user += length(p.source?.value)
      } else if (message.role === 'assistant') {
        if (p.type === 'text' || p.type === 'reasoning') chars.assistant += length(p.text)
        else if (p.type === 'tool') {
          const state = (p.state ?? {}) as Record<string, unknown>
          const input = state.input
          chars.tool += 16 * (input && typeof input === 'object' ? Object.keys(input).length : 0)
          if (state.status === 'pending') chars.tool += length(state.raw)
          else if (state.status === 'completed') chars.tool += length(state.output)
          else if (state.status === 'error') chars.tool += length(state.error)
        }
      }
    }
  }
  return chars
}

function percentText(share: number): string {
  return `${String(Math.round(share * 10) / 10)}%`
}

/**
 * The input of the last request split by origin: each origin's characters / 4 as tokens, scaled
 * down when they exceed the input, and whatever remains as "other".
 */
export function contextBreakdown(chars: ReturnType<typeof characterCounts>, input: number): BreakdownSegment[] {
  if (!(input > 0)) return []
  const estimate = {
    system: Math.ceil(chars.system / 4),
    user: Math.ceil(chars.user / 4),
    assistant: Math.ceil(chars.assistant / 4),
    tool: Math.ceil(chars.tool / 4),
  }
  const sum = estimate.system + estimate.user + estimate.assistant + estimate.tool
  let tokens: Record<BreakdownKey, number>
  if (sum <= input) tokens = { ...estimate, other: input - sum }
  else {
    const scale = (value: number) => Math.floor((value * input) / sum)
    const scaled = {
      system: scale(estimate.system),
      user: scale(estimate.user),
      assistant: scale(estimate.assistant),
      tool: scale(estimate.tool),
    }
    tokens = { ...scaled, other: Math.max(0, input - (scaled.system + scaled.user + scaled.assistant + scaled.tool)) }
  }
  return SEGMENTS.filter((segment) => tokens[segment.key] > 0).map((segment) => {
    const share = (tokens[segment.key] / input) * 100
    return { ...segment, tokens: tokens[segment.key], share, percent: percentText(share) }
  })
}

const dash = '—'
const dollars = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' })

export const formatNumber = (value: number | undefined) => (value === undefined ? dash : new Intl.NumberFormat().format(value))
export const formatPercent = (value: number | undefined) => (value === undefined ? dash : `${value}%`)
export const formatCost = (value: number) => dollars.format(value)
export function formatTime(value: unknown): string {
  if (typeof value !== 'number' || !value) return dash
  return new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' }).format(
    value,
  )
}
