// Icon and title of a sub-agent's tool call in the task card's list.
import type { IconName } from '../../shell/ui'
import { parentPath } from '../../client/paths'
import { stripDirectory } from '../parts/strip_directory'

const toolInfo: Record<string, { icon: IconName; title: string }> = {
  read: { icon: 'glasses', title: 'Read' },
  list: { icon: 'bullet-list', title: 'List' },
  glob: { icon: 'magnifying-glass-menu', title: 'Glob' },
  grep: { icon: 'magnifying-glass-menu', title: 'Grep' },
  webfetch: { icon: 'window-cursor', title: 'Webfetch' },
  task: { icon: 'task', title: 'task Agent' },
  bash: { icon: 'console', title: 'Shell' },
  edit: { icon: 'code-lines', title: 'Edit' },
  write: { icon: 'code-lines', title: 'Write' },
  todowrite: { icon: 'checklist', title: 'To-dos' },
  todoread: { icon: 'checklist', title: 'Read to-dos' },
  question: { icon: 'bubble-5', title: 'Questions' },
  database: { icon: 'magnifying-glass-menu', title: 'Phân tích' },
}

export function getToolInfo(tool: string): { icon: IconName; title: string } {
  return Object.hasOwn(toolInfo, tool) ? toolInfo[tool] : { icon: 'mcp', title: tool }
}

/** The folder of a path, shown relative to the working directory: /home/u/proj/src/a.ts gives /src/. */
export function relativeDirectory(path: string, directory: string): string {
  return stripDirectory(parentPath(path), directory)
}

export const text = (value: unknown): string => (typeof value === 'string' ? value : '')
