// Server records as the server sends them and the synchronized stores hold them; the operation
// table names them as its answers. The server sends more fields than listed; every field is kept as
// received.

type Open = { [field: string]: unknown }

export interface Health extends Open {
  healthy: boolean
  version?: string
}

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

/** The answer of `provider.oauth.authorize`: where the user signs in, and how the code comes back. */
export interface ProviderAuthorization {
  url?: string
  method?: 'code' | 'auto' | string
  /** For "auto", the confirmation code follows a colon. */
  instructions?: string
}

/** A model as a provider id and a model id. */
export interface ModelKey {
  providerID: string
  modelID: string
}

export interface Config extends Open {
  /** A text, or a map by tool of texts or maps (see `editsNeedPermission`). */
  permission?: unknown
  /** "provider/model". */
  model?: string
  /** "disabled" turns sharing off. */
  share?: string
}

export interface Agent extends Open {
  name: string
  mode?: string
  hidden?: boolean
  model?: ModelKey
}

export interface ServerCommand extends Open {
  name: string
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

/** One message with its parts, as the message operations answer. */
export interface MessageWithParts {
  info: Message
  parts: Part[]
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

export interface McpStatus extends Open {
  /** "connected", "failed", "needs_auth" or "disabled". */
  status: string
  error?: string
}

export interface VcsInfo extends Open {
  branch?: string
}

export type LspStatus = Open

/** A terminal on the server. */
export interface Pty extends Open {
  id: string
  title: string
}

/** A worktree the server made for a new session. */
export interface Worktree extends Open {
  name: string
  branch: string
  path: string
}

/** The answer of `file.read`. */
export interface FileContent {
  type?: string
  content: string
  encoding?: 'base64'
  mimeType?: string
  [member: string]: unknown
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
  config: Config
  path: PathInfo
  status: 'loading' | 'partial' | 'complete'
  /** Set when this directory's first loads failed while another directory is on screen. */
  error?: unknown
  agent: Agent[]
  command: ServerCommand[]
  session: Session[]
  session_status: Record<string, SessionStatus>
  session_diff: Record<string, FileDiff[]>
  todo: Record<string, Todo[]>
  permission: Record<string, PermissionRequest[]>
  question: Record<string, QuestionRequest[]>
  mcp: Record<string, McpStatus>
  lsp: LspStatus[]
  vcs?: VcsInfo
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
