// Connecting and disconnecting a provider, apart from the dialogs that show it: which sign-in
// method is chosen, the server calls in their order, and what each failure leaves behind. Success is
// announced only after the server reloaded; a failure keeps the dialog open and says why.
import { createStore } from 'solid-js/store'
import { failureMessage } from '../shell/format_error'
import type { ProviderAuthMethod, ProviderAuthorization } from '../client/types'
import { ignoreFailure } from '../shell/ignore_failure'

/** The sign-in spinner shows at least this long, so a fast answer does not flash. */
export const MIN_PENDING_MS = 1000

export const INVALID_CODE = 'Mã xác thực không hợp lệ'

type Call<Answer = unknown> = (parameters?: Record<string, unknown>) => Promise<{ data?: Answer }>

/** The global client's operations this flow uses; each rejects on any failure. */
export interface ConnectionClient {
  auth: { set: Call }
  provider: { oauth: { authorize: Call<ProviderAuthorization>; callback: Call } }
  global: { dispose: () => Promise<unknown> }
}

export type ConnectState = 'pending' | 'complete' | 'error' | undefined

export interface ConnectionDeps {
  providerID: string
  /** The server's sign-in methods for the provider; none listed means an API key. */
  methods: () => ProviderAuthMethod[] | undefined
  client: ConnectionClient
  /** Runs once the provider is connected and the server has reloaded. */
  onConnected: () => void
  sleep?: (ms: number) => Promise<void>
  now?: () => number
}

const API_KEY_ONLY: ProviderAuthMethod[] = [{ type: 'api', label: 'API key' }]

export function createProviderConnection(deps: ConnectionDeps) {
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)))
  const now = deps.now ?? Date.now
  const [state, setState] = createStore<{
    methodIndex?: number
    authorization?: ProviderAuthorization
    state: ConnectState
    error?: string
  }>({
    state: 'pending',
  })
  // Answers that arrive after the dialog closed, or after the user went back, change nothing.
  let attempt = 0
  let closed = false
  const current = () => {
    const mine = attempt
    return () => !closed && mine === attempt
  }

  const methods = () => {
    const listed = deps.methods()
    return listed && listed.length > 0 ? listed : API_KEY_ONLY
  }
  const method = () => (state.methodIndex === undefined ? undefined : methods()[state.methodIndex])

  async function connected(still: () => boolean) {
    await deps.client.global.dispose()
    if (still()) deps.onConnected()
  }

  async function choose(index: number) {
    attempt++
    const still = current()
    setState({ methodIndex: index, authorization: undefined, state: undefined, error: undefined })
    if (methods()[index]?.type !== 'oauth') return
    setState('state', 'pending')
    const started = now()
    try {
      const answer = await deps.client.provider.oauth.authorize({ providerID: deps.providerID, method: index })
      const rest = MIN_PENDING_MS - (now() - started)
      if (rest > 0) await sleep(rest)
      if (!still()) return
      setState({ state: 'complete', authorization: answer.data ?? {} })
    } catch (failure) {
      if (still()) setState({ state: 'error', error: failureMessage(failure) })
    }
  }

  return {
    state,
    methods,
    method,
    choose,
    /** Opening: a provider with one way to connect goes straight to it. */
    start() {
      if (methods().length === 1) void choose(0)
    },
    /** Rejects with the text to show under the field. */
    async submitKey(key: string) {
      const still = current()
      try {
        await deps.client.auth.set({ providerID: deps.providerID, auth: { type: 'api', key } })
        await connected(still)
      } catch (failure) {
        throw new Error(failureMessage(failure))
      }
    },
    async submitCode(code: string) {
      const still = current()
      try {
        await deps.client.provider.oauth.callback({ providerID: deps.providerID, method: state.methodIndex, code })
      } catch {
        throw new Error(INVALID_CODE)
      }
      try {
        await connected(still)
      } catch (failure) {
        throw new Error(failureMessage(failure))
      }
    },
    /** The "auto" sign-in: waits for the server to see the browser's confirmation. */
    async waitAuto() {
      const still = current()
      try {
        await deps.client.provider.oauth.callback({ providerID: deps.providerID, method: state.methodIndex })
        await connected(still)
      } catch (failure) {
        // Kept open with the reason, so the user can go back and try again.
        if (still()) setState({ state: 'error', error: failureMessage(failure) })
      }
    },
    /** "list" when the back button leads to the provider list, else the method list is shown again. */
    back(): 'list' | 'methods' {
      attempt++
      if (methods().length === 1) return 'list'
      if (state.authorization !== undefined || state.methodIndex !== undefined) {
        setState({ methodIndex: undefined, authorization: undefined, state: undefined, error: undefined })
        return 'methods'
      }
      return 'list'
    },
    close() {
      closed = true
    },
  }
}

export type ProviderConnection = ReturnType<typeof createProviderConnection>

export interface DisconnectDeps {
  client: Pick<ConnectionClient, 'auth' | 'global'>
  failed: (message: string) => void
  disconnected: () => void
}

/**
 * Disconnecting sends an empty key, then asks the server to reload. Once the key is removed the
 * provider is disconnected, whatever becomes of the reload: a failed reload is not reported, and the
 * lists follow when the server next reloads.
 */
export async function disconnectProvider(providerID: string, deps: DisconnectDeps): Promise<void> {
  try {
    await deps.client.auth.set({ providerID, auth: { type: 'api', key: '' } })
  } catch (failure) {
    return deps.failed(failureMessage(failure))
  }
  await deps.client.global.dispose().catch(ignoreFailure)
  deps.disconnected()
}
