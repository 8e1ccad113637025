// Cards of the server's real-estate tools in the session timeline: the analysis query, the listing
// store, customers and matching. Registered when this module loads, beside the built-in cards.
import type { JSX } from 'solid-js'
import type { IconName } from '../shell/ui'
import { Markdown } from '../session/markdown'
import { codeFence } from '../session/tools/code_fence'
import { passThrough } from '../session/tools/search_cards'
import { MarkdownOutput, ToolCard, ToolOutput } from '../session/tools/tool_card'
import { text } from '../session/tools/tool_info'
import { ToolRegistry, type ToolRenderProps } from '../session/tools/tool_registry'

/**
 * The query as a sql block, then the result outside it, so a result written as a Markdown table
 * is drawn as one. The fence outgrows any backtick run in the query (SQLite quotes names with
 * backticks), which would otherwise close the block early.
 */
export function databaseMarkdown(sql: unknown, output: string | undefined): string {
  const query = codeFence('sql', text(sql))
  return output ? `${query}\n\n${output}` : query
}

export function DatabaseCard(props: ToolRenderProps): JSX.Element {
  return (
    <ToolCard
      {...passThrough(props)}
      icon="magnifying-glass-menu"
      trigger={{ title: 'Phân tích', subtitle: text(props.input?.description) || undefined }}
    >
      <ToolOutput>
        <Markdown text={databaseMarkdown(props.input?.sql, props.output)} />
      </ToolOutput>
    </ToolCard>
  )
}

/** A card whose subtitle is the record the tool worked on, and whose body is the tool's Markdown answer. */
function recordCard(icon: IconName, title: string, fallback: string) {
  return (props: ToolRenderProps): JSX.Element => (
    <ToolCard {...passThrough(props)} icon={icon} trigger={{ title, subtitle: text(props.metadata?.title) || fallback }}>
      <MarkdownOutput text={props.output} />
    </ToolCard>
  )
}

export const ListingCard = recordCard('folder', 'Kho hàng', 'Listing')
export const ClientCard = recordCard('speech-bubble', 'Khách hàng', 'Client')
export const MatchCard = recordCard('brain', 'Matching', 'Match')

ToolRegistry.register({ name: 'database', render: DatabaseCard })
ToolRegistry.register({ name: 'listing', render: ListingCard })
ToolRegistry.register({ name: 'client', render: ClientCard })
ToolRegistry.register({ name: 'match', render: MatchCard })
