// The module-wide table from tool name to card renderer. Cards register when their module loads,
// before anything renders, and registering a name again replaces the earlier card.
import type { Component } from 'solid-js'

export interface ToolRenderProps {
  tool: string
  input: Record<string, any>
  metadata: Record<string, any>
  output?: string
  status: string
  defaultOpen?: boolean
  forceOpen: boolean
}

export interface ToolRegistration {
  name: string
  render: Component<ToolRenderProps>
}

const registrations = new Map<string, ToolRegistration>()

export const ToolRegistry = {
  register(registration: ToolRegistration): ToolRegistration {
    registrations.set(registration.name, registration)
    return registration
  },
  /** The card for a tool name, else the card of its family (the text before the first "_"). */
  render(name: string): Component<ToolRenderProps> | undefined {
    const exact = registrations.get(name)
    if (exact) return exact.render
    const family = name.split('_', 1)[0]
    return registrations.get(family)?.render
  },
}
