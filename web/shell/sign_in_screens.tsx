// What the sign-in looks like: the gate in front of the signed-in app, the splash, the login
// screen, and the page a browser lands on after signing in.
import { createSignal, Match, onCleanup, onMount, Show, Switch, type JSX } from 'solid-js'
import { useAuth } from './auth'
import { useLanguage } from './ui/i18n/language'
import type { Locale } from './ui/i18n/locale'

export function FlameGlyph(props: { class?: string }): JSX.Element {
  return (
    <svg data-component="flame-glyph" class={props.class} viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <defs>
        <linearGradient id="flameGradient" x1="0%" y1="100%" x2="0%" y2="0%">
          <stop offset="0%" stop-color="#ff6b35" />
          <stop offset="50%" stop-color="#f7931e" />
          <stop offset="100%" stop-color="#ffd700" />
        </linearGradient>
      </defs>
      <path
        fill="url(#flameGradient)"
        d="M8.5 14.5A2.5 2.5 0 0 0 11 12c0-1.38-.5-2-1-3-1.072-2.143-.224-4.054 2-6 .5 2.5 2 4.9 4 6.5 2 1.6 3 3.5 3 5.5a7 7 0 1 1-14 0c0-1.153.433-2.294 1-3a2.5 2.5 0 0 0 2.5 2.5z"
      />
    </svg>
  )
}

export function AuthSplash(): JSX.Element {
  return (
    <div data-component="auth-splash" class="flex h-screen w-full flex-col items-center justify-center bg-background-base">
      <FlameGlyph class="size-24 animate-pulse opacity-50" />
      <div class="mt-6 text-6xl font-bold tracking-widest text-text-base">Korth</div>
    </div>
  )
}

// The login screen shows before the text tables load, so its notices carry their own texts, in the
// page's language where a language provider stands above it.
const LOGIN_NOTICES: Record<Locale, { unreachable: string; incomplete: string }> = {
  vi: {
    unreachable:
      'Không kết nối được với dịch vụ tài khoản. Thông tin đăng nhập đã lưu vẫn được giữ, và Korth sẽ tự thử lại: hãy kiểm tra kết nối mạng, hoặc bấm “Đăng nhập” để thử ngay.',
    incomplete:
      'Không kết nối được với dịch vụ tài khoản nên việc đăng nhập chưa hoàn tất. Hãy kiểm tra kết nối mạng rồi bấm “Đăng nhập” để thử lại.',
  },
  en: {
    unreachable:
      'The account service cannot be reached. Your saved sign-in is kept and Korth will try again on its own: check the network connection, or press “Đăng nhập” to try now.',
    incomplete:
      'The account service could not be reached, so the sign-in did not complete. Check the network connection, then press “Đăng nhập” to try again.',
  },
}

function pageLocale(): () => Locale {
  try {
    return useLanguage().locale
  } catch {
    return () => 'vi'
  }
}

export function LoginScreen(): JSX.Element {
  const auth = useAuth()
  const locale = pageLocale()
  const notice = () => {
    const texts = LOGIN_NOTICES[locale()]
    if (auth.incomplete()) return texts.incomplete
    return auth.unreachable() ? texts.unreachable : undefined
  }
  return (
    <div data-component="login-screen" class="flex h-screen w-full flex-col items-center justify-center bg-background-base">
      <FlameGlyph class="size-40" />
      <h1 class="mt-6 text-[4.5rem] font-black leading-none tracking-[-0.02em] text-text-strong">Korth</h1>
      <button
        type="button"
        data-slot="login-button"
        class="group mt-16 rounded-xl border-2 border-border-base bg-surface-base px-12 py-4 shadow-sm transition-all duration-200 hover:border-border-focus hover:bg-surface-base-hover hover:shadow-md"
        onClick={() => auth.login()}
      >
        <span class="text-[16px] font-semibold leading-6 text-text-base transition-colors duration-200 group-hover:text-text-strong">
          Đăng nhập
        </span>
      </button>
      <Show when={notice()}>
        {(text) => (
          <p data-slot="login-notice" role="alert" class="text-14-regular mt-6 max-w-[32rem] text-center text-text-weak">
            {text()}
          </p>
        )}
      </Show>
    </div>
  )
}

export function AuthGate(props: { children?: JSX.Element }): JSX.Element {
  const auth = useAuth()
  return (
    <Switch fallback={<LoginScreen />}>
      <Match when={auth.isLoading()}>
        <AuthSplash />
      </Match>
      <Match when={auth.isAuthenticated()}>{props.children}</Match>
    </Switch>
  )
}

const COPIED_FOR_MS = 2000
const HAND_OVER_AFTER_MS = 100

export function AuthCallbackPage(): JSX.Element {
  const query = new URLSearchParams(window.location.search)
  const code = query.get('code') ?? undefined
  const state = query.get('state') ?? ''
  const [copied, setCopied] = createSignal(false)
  let copyTimer: ReturnType<typeof setTimeout> | undefined

  onMount(() => {
    if (!code) return
    const timer = setTimeout(() => {
      window.location.href = `zelvo://auth/callback?code=${encodeURIComponent(code)}&state=${encodeURIComponent(state)}`
    }, HAND_OVER_AFTER_MS)
    onCleanup(() => clearTimeout(timer))
  })
  onCleanup(() => clearTimeout(copyTimer))

  async function copy() {
    if (!code) return
    try {
      await navigator.clipboard.writeText(code)
    } catch (error) {
      console.error('[Auth] Could not copy the code', error)
      return
    }
    if (copied()) return // a second press within the 2 s does not extend them
    setCopied(true)
    copyTimer = setTimeout(() => setCopied(false), COPIED_FOR_MS)
  }

  return (
    <div data-component="auth-callback" class="flex h-screen w-full flex-col items-center justify-center gap-6 bg-background-base p-8">
      <h1 class="text-2xl font-bold">Authentication Successful!</h1>
      <p class="text-text-weak">Please return to the Korth app.</p>
      <Show when={code}>
        {(value) => (
          <div class="flex flex-col items-center gap-3 rounded-lg border border-border-base bg-surface-base p-4">
            <p class="text-sm text-text-weak">If the app didn't open automatically, copy this code:</p>
            <code data-slot="auth-code" class="max-w-[28rem] break-all rounded bg-background-base px-2 py-1 font-mono text-sm">
              {value()}
            </code>
            <button type="button" data-slot="copy-code" class="rounded-md bg-surface-strong px-3 py-1 text-sm" onClick={copy}>
              {copied() ? 'Copied!' : 'Copy Code'}
            </button>
          </div>
        )}
      </Show>
    </div>
  )
}
