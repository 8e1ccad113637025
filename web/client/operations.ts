// The server's operations as data: each leaf names its HTTP method, path template, which parameter
// keys go into the path, the query and the JSON body, and the record its answer is. The client tree
// is built from it.
import { op, type OperationGroupSpec, type OperationKeys, type OperationSpec } from './operation_table'
import type {
  Agent,
  Config,
  FileContent,
  FileDiff,
  Health,
  LspStatus,
  McpStatus,
  MessageWithParts,
  PathInfo,
  PermissionRequest,
  Project,
  ProviderAuthMethod,
  ProviderAuthorization,
  ProviderList,
  Pty,
  QuestionRequest,
  ServerCommand,
  Session,
  SessionStatus,
  Todo,
  VcsInfo,
  Worktree,
} from './types'
import { realEstateOperations } from './zelvo_operations'

const get = <Answer = unknown>(path: string, keys?: OperationKeys) => op<Answer>('GET', path, keys)
const post = <Answer = unknown>(path: string, keys?: OperationKeys) => op<Answer>('POST', path, keys)
// An event stream's items are checked by its reader, so they stay `unknown`.
const stream = (path: string, scoped: boolean): OperationSpec & { stream: true } => ({
  ...op('GET', path, {}, scoped),
  stream: true,
})

const promptBody = ['messageID', 'model', 'agent', 'noReply', 'tools', 'system', 'variant', 'parts']

// `mcp.auth` and the root's `auth` are the same five operations under two names.
const mcpAuth = {
  remove: op('DELETE', '/mcp/{name}/auth', { path: ['name'] }),
  start: post('/mcp/{name}/auth', { path: ['name'] }),
  callback: post('/mcp/{name}/auth/callback', { path: ['name'], body: ['code'] }),
  authenticate: post('/mcp/{name}/auth/authenticate', { path: ['name'] }),
  set: op<boolean>('PUT', '/auth/{providerID}', { path: ['providerID'], wholeBody: 'auth' }),
} as const

export const operations = {
  global: {
    health: op<Health>('GET', '/global/health', {}, false),
    event: stream('/global/event', false),
    dispose: op<boolean>('POST', '/global/dispose', {}, false),
  },
  project: {
    list: get<Project[]>('/project'),
    current: get<Project>('/project/current'),
    update: op<Project>('PATCH', '/project/{projectID}', { path: ['projectID'], body: ['name', 'icon'] }),
  },
  zelvo: realEstateOperations,
  pty: {
    list: get<Pty[]>('/pty'),
    create: post<Pty>('/pty', { body: ['command', 'args', 'cwd', 'title', 'env'] }),
    remove: op<boolean>('DELETE', '/pty/{ptyID}', { path: ['ptyID'] }),
    get: get<Pty>('/pty/{ptyID}', { path: ['ptyID'] }),
    update: op<Pty>('PUT', '/pty/{ptyID}', { path: ['ptyID'], body: ['title', 'size'] }),
    connect: get('/pty/{ptyID}/connect', { path: ['ptyID'] }),
  },
  config: {
    get: get<Config>('/config'),
    update: op('PATCH', '/config', { wholeBody: 'config' }),
    providers: get('/config/providers'),
  },
  tool: {
    ids: get('/experimental/tool/ids'),
    list: get('/experimental/tool', { query: ['provider', 'model'] }),
  },
  instance: { dispose: post<boolean>('/instance/dispose') },
  path: { get: get<PathInfo>('/path') },
  worktree: {
    list: get<string[]>('/experimental/worktree'),
    create: post<Worktree>('/experimental/worktree', { body: ['name'] }),
  },
  vcs: { get: get<VcsInfo>('/vcs') },
  session: {
    list: get<Session[]>('/session', { query: ['start', 'search', 'limit'] }),
    create: post<Session>('/session', { body: ['parentID', 'title', 'permission'] }),
    status: get<Record<string, SessionStatus>>('/session/status'),
    delete: op<boolean>('DELETE', '/session/{sessionID}', { path: ['sessionID'] }),
    get: get<Session>('/session/{sessionID}', { path: ['sessionID'] }),
    update: op<Session>('PATCH', '/session/{sessionID}', { path: ['sessionID'], body: ['title', 'time'] }),
    children: get<Session[]>('/session/{sessionID}/children', { path: ['sessionID'] }),
    todo: get<Todo[]>('/session/{sessionID}/todo', { path: ['sessionID'] }),
    init: post('/session/{sessionID}/init', { path: ['sessionID'], body: ['modelID', 'providerID', 'messageID'] }),
    fork: post('/session/{sessionID}/fork', { path: ['sessionID'], body: ['messageID'] }),
    abort: post<boolean>('/session/{sessionID}/abort', { path: ['sessionID'] }),
    unshare: op('DELETE', '/session/{sessionID}/share', { path: ['sessionID'] }),
    share: post('/session/{sessionID}/share', { path: ['sessionID'] }),
    diff: get<FileDiff[]>('/session/{sessionID}/diff', { path: ['sessionID'], query: ['messageID'] }),
    summarize: post('/session/{sessionID}/summarize', { path: ['sessionID'], body: ['providerID', 'modelID', 'auto'] }),
    messages: get<MessageWithParts[]>('/session/{sessionID}/message', { path: ['sessionID'], query: ['limit'] }),
    prompt: post<MessageWithParts>('/session/{sessionID}/message', { path: ['sessionID'], body: promptBody }),
    message: get<MessageWithParts>('/session/{sessionID}/message/{messageID}', { path: ['sessionID', 'messageID'] }),
    promptAsync: post('/session/{sessionID}/prompt_async', { path: ['sessionID'], body: promptBody }),
    command: post<MessageWithParts>('/session/{sessionID}/command', {
      path: ['sessionID'],
      body: ['messageID', 'agent', 'model', 'arguments', 'command', 'variant', 'parts'],
    }),
    shell: post<MessageWithParts>('/session/{sessionID}/shell', { path: ['sessionID'], body: ['agent', 'model', 'command'] }),
    revert: post<Session>('/session/{sessionID}/revert', { path: ['sessionID'], body: ['messageID', 'partID'] }),
    unrevert: post<Session>('/session/{sessionID}/unrevert', { path: ['sessionID'] }),
  },
  part: {
    delete: op('DELETE', '/session/{sessionID}/message/{messageID}/part/{partID}', {
      path: ['sessionID', 'messageID', 'partID'],
    }),
    update: op('PATCH', '/session/{sessionID}/message/{messageID}/part/{partID}', {
      path: ['sessionID', 'messageID', 'partID'],
      wholeBody: 'part',
    }),
  },
  permission: {
    respond: post<boolean>('/session/{sessionID}/permissions/{permissionID}', {
      path: ['sessionID', 'permissionID'],
      body: ['response'],
    }),
    reply: post<boolean>('/permission/{requestID}/reply', { path: ['requestID'], body: ['reply', 'message'] }),
    list: get<PermissionRequest[]>('/permission'),
  },
  question: {
    list: get<QuestionRequest[]>('/question'),
    reply: post<boolean>('/question/{requestID}/reply', { path: ['requestID'], body: ['answers'] }),
    reject: post<boolean>('/question/{requestID}/reject', { path: ['requestID'] }),
  },
  command: { list: get<ServerCommand[]>('/command') },
  provider: {
    list: get<ProviderList>('/provider'),
    auth: get<Record<string, ProviderAuthMethod[]>>('/provider/auth'),
    oauth: {
      authorize: post<ProviderAuthorization>('/provider/{providerID}/oauth/authorize', { path: ['providerID'], body: ['method'] }),
      callback: post<boolean>('/provider/{providerID}/oauth/callback', { path: ['providerID'], body: ['method', 'code'] }),
    },
  },
  find: {
    text: get('/find', { query: ['pattern'] }),
    files: get<string[]>('/find/file', { query: ['query', 'dirs', 'type', 'limit'] }),
    symbols: get('/find/symbol', { query: ['query'] }),
  },
  file: {
    list: get('/file', { query: ['path'] }),
    read: get<FileContent>('/file/content', { query: ['path'] }),
    status: get('/file/status'),
  },
  app: {
    log: post('/log', { body: ['service', 'level', 'message', 'extra'] }),
    agents: get<Agent[]>('/agent'),
  },
  mcp: {
    status: get<Record<string, McpStatus>>('/mcp'),
    add: post('/mcp', { body: ['name', 'config'] }),
    connect: post<boolean>('/mcp/{name}/connect', { path: ['name'] }),
    disconnect: post<boolean>('/mcp/{name}/disconnect', { path: ['name'] }),
    auth: mcpAuth,
  },
  experimental: { resource: { list: get('/experimental/resource') } },
  lsp: { status: get<LspStatus[]>('/lsp') },
  formatter: { status: get('/formatter') },
  tui: {
    appendPrompt: post('/tui/append-prompt', { body: ['text'] }),
    openHelp: post('/tui/open-help'),
    openSessions: post('/tui/open-sessions'),
    openThemes: post('/tui/open-themes'),
    openModels: post('/tui/open-models'),
    submitPrompt: post('/tui/submit-prompt'),
    clearPrompt: post('/tui/clear-prompt'),
    executeCommand: post('/tui/execute-command', { body: ['command'] }),
    showToast: post('/tui/show-toast', { body: ['title', 'message', 'variant', 'duration'] }),
    publish: post('/tui/publish', { jsonBody: true }),
    selectSession: post('/tui/select-session', { body: ['sessionID'] }),
    control: {
      next: get('/tui/control/next'),
      response: post('/tui/control/response', { jsonBody: true }),
    },
  },
  auth: mcpAuth,
  event: { subscribe: stream('/event', true) },
} as const satisfies OperationGroupSpec
