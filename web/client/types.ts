// Server records as the synchronized stores hold them. The server sends more fields than listed;
// every field is kept as received.

type Open = { [field: string]: unknown }

export interface PathInfo {
  state: string
  config: string
  worktree: string
  directory: string
  home: string
}

export interface Project extends Open {
  id: string
  worktree: string
  icon?: { url?: string; color?: string }
  sandboxes?: string[]
}

export interface Model extends Open {
  id: string
  name: string
  status?: string
}

export interface Provider extends Open {
  id: string
  name: string
  source?: string
  models: Record<string, Model>
}

export interface ProviderList {
  all: Provider[]
  connected: string[]
  default: Record<string, string>
}

export interface ProviderAuthMethod {
  type: string
  label: string
}

export interface Session extends Open {
  id: string
  parentID?: string
  title?: string
  time: { created: number; updated?: number; archived?: number }
}

export interface Message extends Open {
  id: string
  sessionID: string
  role: 'user' | 'assistant'
  time: { created: number; completed?: number }
}

export interface Part extends Open {
  id: string
  messageID: string
  sessionID: string
  type: string
}

export interface SessionStatus extends Open {
  type: string
}

export interface FileDiff extends Open {
  file: string
}

export interface Todo extends Open {
  id: string
}

export interface PermissionRequest extends Open {
  id: string
  sessionID: string
  permission: string
}

export interface QuestionRequest extends Open {
  id: string
  sessionID: string
}

export interface ServerEvent {
  type: string
  properties: any
}

export interface GlobalEventItem {
  directory?: string
  payload: ServerEvent
}

export interface GlobalStore {
  ready: boolean
  error?: unknown
  path: PathInfo
  project: Project[]
  provider: ProviderList
  provider_auth: Record<string, ProviderAuthMethod[]>
}

export interface DirectoryStore {
  project: string
  provider: ProviderList
  config: Record<string, any>
  path: PathInfo
  status: 'loading' | 'partial' | 'complete'
  /** Set when this directory's first loads failed while another directory is on screen. */
  error?: unknown
  agent: Open[]
  command: Open[]
  session: Session[]
  session_status: Record<string, SessionStatus>
  session_diff: Record<string, FileDiff[]>
  todo: Record<string, Todo[]>
  permission: Record<string, PermissionRequest[]>
  question: Record<string, QuestionRequest[]>
  mcp: Record<string, Open>
  lsp: Open[]
  vcs?: Open
  limit: number
  message: Record<string, Message[]>
  part: Record<string, Part[]>
}

export const emptyPath = (): PathInfo => ({ state: '', config: '', worktree: '', directory: '', home: '' })
export const emptyProviders = (): ProviderList => ({ all: [], connected: [], default: {} })

export function initialDirectoryStore(): DirectoryStore {
  return {
    project: '',
    provider: emptyProviders(),
    config: {},
    path: emptyPath(),
    status: 'loading',
    agent: [],
    command: [],
    session: [],
    session_status: {},
    session_diff: {},
    todo: {},
    permission: {},
    question: {},
    mcp: {},
    lsp: [],
    limit: 5,
    message: {},
    part: {},
  }
}
