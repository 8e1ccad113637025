// The `Auth` context: the signed-in account and its access token, kept in `auth.dat`.
import { createContext, createSignal, onCleanup, onMount, useContext, type Accessor, type JSX } from 'solid-js'
import { createAccountClient, type AccountClient } from './account_client'
import {
  beginSignIn,
  BrowserNotOpened,
  CLIENT_ID,
  completeSignIn,
  restoreSignIn,
  signOut,
  TOKENS_KEY,
  type AccountUser,
  type AuthStorage,
  type SignIn,
} from './auth_flow'
import { ACCOUNT_ISSUER } from './maker_urls'
import { usePlatform, type Platform } from './platform'
import { protectedStorage } from './protected_storage'
import { showBrowserNotOpened, showSignInNotStarted, showStaleSignInLink } from './sign_in_notices'

export interface AuthValue {
  user: Accessor<AccountUser | null>
  accessToken: Accessor<string | null>
  isAuthenticated: Accessor<boolean>
  isLoading: Accessor<boolean>
  /**
   * The account service could not be reached the last time it was asked: the stored sign-in is kept
   * and tried again, on its own and before a press of "Đăng nhập" opens the browser.
   */
  unreachable: Accessor<boolean>
  /**
   * The browser came back with a code, but the account service could not be reached to exchange it:
   * that sign-in did not complete and nothing of it is stored; a press of "Đăng nhập" starts anew.
   */
  incomplete: Accessor<boolean>
  login(): void
  logout(): void
}

const AuthContext = createContext<AuthValue>()

export function useAuth(): AuthValue {
  const value = useContext(AuthContext)
  if (!value) throw new Error('useAuth must be used within an AuthProvider')
  return value
}

// The metadata and key set are fetched once per run, so one client serves the page's whole life.
let sharedClient: AccountClient | undefined
// A stored pair that could not be checked is tried again on its own, after 1 s, then 2, 4, … and at
// most every 30 s, so an account service that comes up after the app (the stand-ins a moment after
// scripts/run starts it, a network that returns) signs the user in without the browser.
const FIRST_RETRY_MS = 1000
const LAST_RETRY_MS = 30_000
const accountClient = () => (sharedClient ??= createAccountClient({ issuer: ACCOUNT_ISSUER, clientId: CLIENT_ID }))

const AUTH_FILE = 'auth.dat'

/**
 * Whether a sign-in is stored, unchecked and unread (the value stays protected): the signed-in page
 * is then likely, and can load while the server starts.
 */
export async function storedSignInExists(platform: Platform): Promise<boolean> {
  return ((await platform.storage?.(AUTH_FILE).getItem(TOKENS_KEY)) ?? null) !== null
}

export function AuthProvider(props: {
  children?: JSX.Element
  client?: AccountClient
  /**
   * A signed-in page is likely soon: sign-in was pressed, or the browser came back with a code (the
   * page looks for a stored sign-in itself, with `storedSignInExists`, before the server is up).
   */
  onSignInAhead?: () => void
}): JSX.Element {
  const platform = usePlatform()
  const fileStorage: AuthStorage = platform.storage!(AUTH_FILE)
  const storage = platform.secrets ? protectedStorage(fileStorage, platform.secrets) : fileStorage
  const client = props.client ?? accountClient()
  const [user, setUser] = createSignal<AccountUser | null>(null)
  const [accessToken, setAccessToken] = createSignal<string | null>(null)
  const [isLoading, setLoading] = createSignal(true)
  const [unreachable, setUnreachable] = createSignal(false)
  const [incomplete, setIncomplete] = createSignal(false)

  // One check of the stored pair at a time: a press of "Đăng nhập" during a timed retry waits for it
  // rather than spending a refresh token twice.
  let checking: Promise<SignIn> | undefined
  let retryTimer: ReturnType<typeof setTimeout> | undefined
  let retryDelay = FIRST_RETRY_MS
  let disposed = false

  const apply = (outcome: SignIn) => {
    // A stale link never reached the service, so it says nothing about whether it can be reached.
    if (outcome.signedIn || outcome.problem !== 'stale-link') setUnreachable(!outcome.signedIn && outcome.problem === 'unreachable')
    if (!outcome.signedIn) {
      if (outcome.problem === 'stale-link') showStaleSignInLink()
      return
    }
    clearTimeout(retryTimer)
    setIncomplete(false)
    setUser(outcome.user)
    setAccessToken(outcome.accessToken)
  }

  /** Verifies the stored pair and applies the outcome; answers whether the user is signed in. */
  async function checkStoredPair(): Promise<boolean> {
    clearTimeout(retryTimer)
    const outcome = await (checking ??= restoreSignIn(client, storage).finally(() => (checking = undefined)))
    // Signed in meanwhile through the browser, or gone: the outcome is no longer news.
    if (disposed || user() !== null) return user() !== null
    apply(outcome)
    if (!outcome.signedIn && outcome.problem === 'unreachable') {
      retryTimer = setTimeout(() => void checkStoredPair().catch(failedCheck), retryDelay)
      retryDelay = Math.min(retryDelay * 2, LAST_RETRY_MS)
    }
    return outcome.signedIn
  }
  const failedCheck = (error: unknown) => console.error('[Auth] Token verification failed', error)

  async function login() {
    // The stored pair could not be checked before: try it first, the browser only when it fails.
    props.onSignInAhead?.()
    setIncomplete(false)
    if (unreachable() && (await checkStoredPair().catch(() => false))) return
    beginSignIn(client, storage, (url) => platform.openLink(url)).catch((error) => {
      console.error('[Auth] Sign-in could not start', error)
      if (error instanceof BrowserNotOpened) showBrowserNotOpened(error.url, error.cause)
      else showSignInNotStarted(error)
    })
  }

  async function onCallback(event: Event) {
    const detail = (event as CustomEvent<{ code?: string; state?: string } | undefined>).detail
    if (!detail?.code) return
    props.onSignInAhead?.()
    setLoading(true)
    try {
      const outcome = await completeSignIn(client, storage, { code: detail.code, state: detail.state })
      // An exchange that could not reach the service stored nothing: no stored pair is kept or retried.
      if (!outcome.signedIn && outcome.problem === 'unreachable') setIncomplete(true)
      else apply(outcome)
      if (outcome.signedIn) window.dispatchEvent(new CustomEvent('zelvo:auth-success'))
    } catch (error) {
      console.error('[Auth] Sign-in failed', error)
    } finally {
      setLoading(false)
    }
  }

  onMount(() => {
    window.addEventListener('zelvo:auth-callback', onCallback)
    checkStoredPair()
      .catch(failedCheck)
      .finally(() => setLoading(false))
  })
  onCleanup(() => {
    disposed = true
    clearTimeout(retryTimer)
    window.removeEventListener('zelvo:auth-callback', onCallback)
  })

  const value: AuthValue = {
    user,
    accessToken,
    isAuthenticated: () => user() !== null && accessToken() !== null,
    isLoading,
    unreachable,
    incomplete,
    login: () => void login(),
    logout: () => {
      clearTimeout(retryTimer)
      setUnreachable(false)
      setIncomplete(false)
      setUser(null)
      setAccessToken(null)
      void signOut(storage)
    },
  }
  return <AuthContext.Provider value={value}>{props.children}</AuthContext.Provider>
}
