// The server's operations as data: each leaf names its HTTP method, path template and which
// parameter keys go into the path, the query and the JSON body. The client tree is built from it.
import { op, type OperationGroupSpec, type OperationKeys, type OperationSpec } from './operation_spec'
import { realEstateOperations } from './zelvo_operations'

const get = (path: string, keys?: OperationKeys) => op('GET', path, keys)
const post = (path: string, keys?: OperationKeys) => op('POST', path, keys)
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
  set: op('PUT', '/auth/{providerID}', { path: ['providerID'], wholeBody: 'auth' }),
} as const

export const operations = {
  global: {
    health: op('GET', '/global/health', {}, false),
    event: stream('/global/event', false),
    dispose: op('POST', '/global/dispose', {}, false),
  },
  project: {
    list: get('/project'),
    current: get('/project/current'),
    update: op('PATCH', '/project/{projectID}', { path: ['projectID'], body: ['name', 'icon'] }),
  },
  zelvo: realEstateOperations,
  pty: {
    list: get('/pty'),
    create: post('/pty', { body: ['command', 'args', 'cwd', 'title', 'env'] }),
    remove: op('DELETE', '/pty/{ptyID}', { path: ['ptyID'] }),
    get: get('/pty/{ptyID}', { path: ['ptyID'] }),
    update: op('PUT', '/pty/{ptyID}', { path: ['ptyID'], body: ['title', 'size'] }),
    connect: get('/pty/{ptyID}/connect', { path: ['ptyID'] }),
  },
  config: {
    get: get('/config'),
    update: op('PATCH', '/config', { wholeBody: 'config' }),
    providers: get('/config/providers'),
  },
  tool: {
    ids: get('/experimental/tool/ids'),
    list: get('/experimental/tool', { query: ['provider', 'model'] }),
  },
  instance: { dispose: post('/instance/dispose') },
  path: { get: get('/path') },
  worktree: {
    list: get('/experimental/worktree'),
    create: post('/experimental/worktree', { body: ['name'] }),
  },
  vcs: { get: get('/vcs') },
  session: {
    list: get('/session', { query: ['start', 'search', 'limit'] }),
    create: post('/session', { body: ['parentID', 'title', 'permission'] }),
    status: get('/session/status'),
    delete: op('DELETE', '/session/{sessionID}', { path: ['sessionID'] }),
    get: get('/session/{sessionID}', { path: ['sessionID'] }),
    update: op('PATCH', '/session/{sessionID}', { path: ['sessionID'], body: ['title', 'time'] }),
    children: get('/session/{sessionID}/children', { path: ['sessionID'] }),
    todo: get('/session/{sessionID}/todo', { path: ['sessionID'] }),
    init: post('/session/{sessionID}/init', { path: ['sessionID'], body: ['modelID', 'providerID', 'messageID'] }),
    fork: post('/session/{sessionID}/fork', { path: ['sessionID'], body: ['messageID'] }),
    abort: post('/session/{sessionID}/abort', { path: ['sessionID'] }),
    unshare: op('DELETE', '/session/{sessionID}/share', { path: ['sessionID'] }),
    share: post('/session/{sessionID}/share', { path: ['sessionID'] }),
    diff: get('/session/{sessionID}/diff', { path: ['sessionID'], query: ['messageID'] }),
    summarize: post('/session/{sessionID}/summarize', { path: ['sessionID'], body: ['providerID', 'modelID', 'auto'] }),
    messages: get('/session/{sessionID}/message', { path: ['sessionID'], query: ['limit'] }),
    prompt: post('/session/{sessionID}/message', { path: ['sessionID'], body: promptBody }),
    message: get('/session/{sessionID}/message/{messageID}', { path: ['sessionID', 'messageID'] }),
    promptAsync: post('/session/{sessionID}/prompt_async', { path: ['sessionID'], body: promptBody }),
    command: post('/session/{sessionID}/command', {
      path: ['sessionID'],
      body: ['messageID', 'agent', 'model', 'arguments', 'command', 'variant', 'parts'],
    }),
    shell: post('/session/{sessionID}/shell', { path: ['sessionID'], body: ['agent', 'model', 'command'] }),
    revert: post('/session/{sessionID}/revert', { path: ['sessionID'], body: ['messageID', 'partID'] }),
    unrevert: post('/session/{sessionID}/unrevert', { path: ['sessionID'] }),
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
    respond: post('/session/{sessionID}/permissions/{permissionID}', {
      path: ['sessionID', 'permissionID'],
      body: ['response'],
    }),
    reply: post('/permission/{requestID}/reply', { path: ['requestID'], body: ['reply', 'message'] }),
    list: get('/permission'),
  },
  question: {
    list: get('/question'),
    reply: post('/question/{requestID}/reply', { path: ['requestID'], body: ['answers'] }),
    reject: post('/question/{requestID}/reject', { path: ['requestID'] }),
  },
  command: { list: get('/command') },
  provider: {
    list: get('/provider'),
    auth: get('/provider/auth'),
    oauth: {
      authorize: post('/provider/{providerID}/oauth/authorize', { path: ['providerID'], body: ['method'] }),
      callback: post('/provider/{providerID}/oauth/callback', { path: ['providerID'], body: ['method', 'code'] }),
    },
  },
  find: {
    text: get('/find', { query: ['pattern'] }),
    files: get('/find/file', { query: ['query', 'dirs', 'type', 'limit'] }),
    symbols: get('/find/symbol', { query: ['query'] }),
  },
  file: {
    list: get('/file', { query: ['path'] }),
    read: get('/file/content', { query: ['path'] }),
    status: get('/file/status'),
  },
  app: {
    log: post('/log', { body: ['service', 'level', 'message', 'extra'] }),
    agents: get('/agent'),
  },
  mcp: {
    status: get('/mcp'),
    add: post('/mcp', { body: ['name', 'config'] }),
    connect: post('/mcp/{name}/connect', { path: ['name'] }),
    disconnect: post('/mcp/{name}/disconnect', { path: ['name'] }),
    auth: mcpAuth,
  },
  experimental: { resource: { list: get('/experimental/resource') } },
  lsp: { status: get('/lsp') },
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
