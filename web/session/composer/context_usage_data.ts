// How full the model's context window is in a session, and what the session has cost.
import type { Message } from '../../client/types'

interface ProviderLimits {
  id: string
  models?: Record<string, unknown>
}

export interface ContextUsageFigures {
  /** The session's cost in US dollars, "$1,234.56". */
  cost: string
  /** From the newest reply that used tokens; absent before any. */
  usage?: { tokens: string; percentage: number | null }
}

const dollars = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' })
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

function tokenTotal(message: Message): number {
  const tokens = (message.tokens ?? {}) as Record<string, any>
  return num(tokens.input) + num(tokens.output) + num(tokens.reasoning) + num(tokens.cache?.read) + num(tokens.cache?.write)
}

export function contextUsage(messages: readonly Message[], providers: readonly ProviderLimits[]): ContextUsageFigures {
  let cost = 0
  for (const message of messages) if (message.role === 'assistant') cost += num(message.cost)
  const figures: ContextUsageFigures = { cost: dollars.format(cost) }

  let last: Message | undefined
  for (let i = messages.length - 1; i >= 0 && !last; i--) {
    if (messages[i].role === 'assistant' && tokenTotal(messages[i]) > 0) last = messages[i]
  }
  if (!last) return figures
  const total = tokenTotal(last)
  const provider = providers.find((p) => p.id === last.providerID)
  const model = provider?.models?.[String(last.modelID)] as { limit?: { context?: unknown } } | undefined
  const limit = model?.limit?.context
  figures.usage = {
    tokens: total.toLocaleString(),
    percentage: typeof limit === 'number' && limit !== 0 ? Math.round((total / limit) * 100) : null,
  }
  return figures
}

/** The ring's circle in a 16 × 16 view box: radius, circumference and the dash offset for a percentage. */
export function ringGeometry(percentage: number | undefined, strokeWidth: number) {
  const radius = 8 - strokeWidth / 2
  const circumference = 2 * Math.PI * radius
  const clamped = Math.min(100, Math.max(0, Number.isFinite(percentage) ? (percentage as number) : 0))
  return { radius, circumference, offset: circumference * (1 - clamped / 100) }
}
