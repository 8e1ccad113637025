import { toaster } from '@kobalte/core/toast'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountServiceUnreachable, type AccountClient, type Verification } from './account_client'
import { AuthProvider, useAuth } from './auth'
import { PKCE_KEY, TOKENS_KEY } from './auth_flow'
import { PlatformProvider, type Platform } from './platform'
import { AuthCallbackPage, AuthGate } from './sign_in_screens'
import { ToastRegion } from './toast'
import { LanguageProvider } from './ui/i18n/language'
import type { Locale } from './ui/i18n/locale'

function fakes(stored: Record<string, string> = {}) {
  const items = new Map(Object.entries(stored))
  const storage = {
    getItem: async (k: string) => items.get(k) ?? null,
    setItem: async (k: string, v: string) => void items.set(k, v),
    removeItem: async (k: string) => void items.delete(k),
  }
  const platform = { platform: 'desktop', openLink: vi.fn(), notify: vi.fn(), storage: () => storage } as unknown as Platform
  let answer!: (v: Verification) => void
  const answers: Array<(v: Verification) => void> = []
  const client = {
    verify: vi.fn(() => new Promise<Verification>((resolve) => answers.push((answer = resolve)))),
    exchange: vi.fn(async () => ({ access: 'a2', refresh: 'r2' })),
    authorize: vi.fn(async () => ({ url: 'https://acct.example/authorize', state: 's', verifier: 'v' })),
  } as unknown as AccountClient
  return { items, platform, client, answer: (v: Verification) => answer(v), answers }
}

function SignOut() {
  const auth = useAuth()
  return (
    <button type="button" onClick={() => auth.logout()}>
      app for {auth.user()?.id}
    </button>
  )
}

const mount = (f: ReturnType<typeof fakes>, onSignInAhead?: () => void, locale?: Locale) => {
  const gate = () => (
    <AuthProvider client={f.client} onSignInAhead={onSignInAhead}>
      <AuthGate>
        <SignOut />
      </AuthGate>
    </AuthProvider>
  )
  return render(() => (
    <PlatformProvider value={f.platform}>
      {locale ? (
        <LanguageProvider store={{ read: () => ({ locale }), write: () => {} }} awaitTexts={false}>
          {gate()}
        </LanguageProvider>
      ) : (
        gate()
      )}
    </PlatformProvider>
  ))
}

const user: Verification = { ok: true, subject: { type: 'user', properties: { id: 'u-1' } } }

describe('auth gate', () => {
  afterEach(cleanup)
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}))

  it('shows the login screen at once when nothing is stored, and starts a sign-in from it', async () => {
    const f = fakes()
    mount(f)
    fireEvent.click(await screen.findByText('Đăng nhập'))
    await vi.waitFor(() => expect(f.platform.openLink).toHaveBeenCalledWith('https://acct.example/authorize'))
    expect(JSON.parse(f.items.get(PKCE_KEY)!)).toEqual({ state: 's', verifier: 'v' })
  })

  it('shows the splash while the stored sign-in is verified, then the app; signing out shows the login screen', async () => {
    const f = fakes({ [TOKENS_KEY]: JSON.stringify({ access: 'a', refresh: 'r' }) })
    const { container } = mount(f)
    await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalled())
    expect(container.querySelector('[data-component="auth-splash"]')).toBeTruthy()
    f.answer(user)
    fireEvent.click(await screen.findByText('app for u-1'))
    expect(await screen.findByText('Đăng nhập')).toBeTruthy()
    expect(f.items.has(TOKENS_KEY)).toBe(false)
  })

  it('tells the page when a sign-in is on its way: a press of sign-in, a callback; not a bare start', async () => {
    const bare = vi.fn()
    mount(fakes(), bare)
    const button = await screen.findByText('Đăng nhập')
    expect(bare).not.toHaveBeenCalled()
    fireEvent.click(button)
    expect(bare).toHaveBeenCalledTimes(1)
    cleanup()

    const callback = vi.fn()
    mount(fakes({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v' }) }), callback)
    await screen.findByText('Đăng nhập')
    window.dispatchEvent(new CustomEvent('zelvo:auth-callback', { detail: { code: 'c', state: 's' } }))
    expect(callback).toHaveBeenCalledTimes(1)
  })

  describe('says why a sign-in cannot go on', () => {
    const toastText = async () => {
      await vi.waitFor(() => expect(document.querySelector('[data-component="toast"]')).toBeTruthy())
      return document.querySelector('[data-component="toast"]')!.textContent
    }
    beforeEach(() => void render(() => <ToastRegion />))
    afterEach(() => toaster.clear())

    it('shows the failure and the sign-in address when no browser opens', async () => {
      const f = fakes()
      ;(f.platform.openLink as ReturnType<typeof vi.fn>).mockRejectedValue(new Error('No browser is set up'))
      mount(f)
      fireEvent.click(await screen.findByText('Đăng nhập'))
      const text = await toastText()
      expect(text).toContain('Không mở được trình duyệt')
      expect(text).toContain('No browser is set up')
      expect(text).toContain('https://acct.example/authorize')
    })

    it('tells the user that a link from an earlier press has expired, and exchanges nothing', async () => {
      const f = fakes({ [PKCE_KEY]: JSON.stringify({ state: 'second', verifier: 'v' }) })
      mount(f)
      await screen.findByText('Đăng nhập')
      window.dispatchEvent(new CustomEvent('zelvo:auth-callback', { detail: { code: 'c', state: 'first' } }))
      expect(await toastText()).toContain('Liên kết đăng nhập đã hết hạn')
      expect(f.client.exchange).not.toHaveBeenCalled()
      expect(screen.getByText('Đăng nhập')).toBeTruthy()
    })

    it('says on the login screen that the account service is unreachable, and keeps the stored pair', async () => {
      const stored = JSON.stringify({ access: 'a', refresh: 'r' })
      const f = fakes({ [TOKENS_KEY]: stored })
      const { container } = mount(f)
      await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalled())
      f.answer({ ok: false, reason: 'unreachable', error: new Error('offline') })
      await screen.findByText('Đăng nhập')
      expect(container.querySelector('[data-slot="login-notice"]')!.textContent).toContain('Không kết nối được với dịch vụ tài khoản')
      expect(f.items.get(TOKENS_KEY)).toBe(stored)
    })

    describe('tries the kept pair again when the service could not be reached', () => {
      const unreachable: Verification = { ok: false, reason: 'unreachable', error: new Error('offline') }
      async function startUnreachable() {
        const f = fakes({ [TOKENS_KEY]: JSON.stringify({ access: 'a', refresh: 'r' }) })
        mount(f)
        await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(1))
        f.answer(unreachable)
        await screen.findByText('Đăng nhập')
        return f
      }

      it('on its own, a moment later, and signs in without the browser', async () => {
        const f = await startUnreachable()
        await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(2), { timeout: 5_000 })
        f.answer(user)
        expect(await screen.findByText('app for u-1')).toBeTruthy()
        expect(f.platform.openLink).not.toHaveBeenCalled()
      })

      it('at once when "Đăng nhập" is pressed, before any browser', async () => {
        const f = await startUnreachable()
        fireEvent.click(screen.getByText('Đăng nhập'))
        await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(2))
        f.answer(user)
        expect(await screen.findByText('app for u-1')).toBeTruthy()
        expect(f.client.authorize).not.toHaveBeenCalled()
        expect(f.platform.openLink).not.toHaveBeenCalled()
      })

      it('and opens the browser after all when a press still finds it unreachable', async () => {
        const f = await startUnreachable()
        fireEvent.click(screen.getByText('Đăng nhập'))
        await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(2))
        f.answer(unreachable)
        await vi.waitFor(() => expect(f.platform.openLink).toHaveBeenCalledWith('https://acct.example/authorize'))
      })
    })

    it('keeps a browser sign-in that completes while a timed retry of the old pair is out', async () => {
      const f = fakes({
        [TOKENS_KEY]: JSON.stringify({ access: 'a', refresh: 'r' }),
        [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v' }),
      })
      mount(f)
      await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(1))
      f.answer({ ok: false, reason: 'unreachable', error: new Error('offline') })
      await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledTimes(2), { timeout: 5_000 }) // the retry is out
      window.dispatchEvent(new CustomEvent('zelvo:auth-callback', { detail: { code: 'c', state: 's' } }))
      await vi.waitFor(() => expect(f.client.verify).toHaveBeenLastCalledWith('a2', 'r2'))
      f.answer(user)
      expect(await screen.findByText('app for u-1')).toBeTruthy()
      f.answers[1]({ ok: false, reason: 'invalid', error: new Error('invalid_grant') }) // the retry's old pair
      await new Promise((resolve) => setTimeout(resolve)) // its outcome applied
      expect(JSON.parse(f.items.get(TOKENS_KEY)!)).toEqual({ access: 'a2', refresh: 'r2' })
      expect(screen.getByText('app for u-1')).toBeTruthy()
    })

    it.each<[Locale | undefined, string, string]>([
      [undefined, 'việc đăng nhập chưa hoàn tất', 'vẫn được giữ'],
      ['vi', 'việc đăng nhập chưa hoàn tất', 'vẫn được giữ'],
      ['en', 'the sign-in did not complete', 'is kept'],
    ])('says a sign-in did not complete when its code exchange cannot reach the service (%s)', async (locale, says, never) => {
      const f = fakes({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v' }) })
      ;(f.client.exchange as ReturnType<typeof vi.fn>).mockRejectedValue(new AccountServiceUnreachable('offline'))
      const { container } = mount(f, undefined, locale)
      await screen.findByText('Đăng nhập')
      window.dispatchEvent(new CustomEvent('zelvo:auth-callback', { detail: { code: 'c', state: 's' } }))
      await vi.waitFor(() => expect(container.querySelector('[data-slot="login-notice"]')?.textContent).toContain(says))
      expect(container.querySelector('[data-slot="login-notice"]')!.textContent).not.toContain(never)
      expect(f.items.has(TOKENS_KEY)).toBe(false)
      // A press starts a new sign-in in the browser, with no stored pair to try first.
      fireEvent.click(screen.getByText('Đăng nhập'))
      await vi.waitFor(() => expect(f.platform.openLink).toHaveBeenCalled())
      expect(f.client.verify).not.toHaveBeenCalled()
      expect(container.querySelector('[data-slot="login-notice"]')).toBeNull()
    })

    it('shows no notice when the service answered', async () => {
      const f = fakes({ [TOKENS_KEY]: JSON.stringify({ access: 'a', refresh: 'r' }) })
      const { container } = mount(f)
      await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalled())
      f.answer({ ok: false, reason: 'invalid', error: new Error('bad signature') })
      await screen.findByText('Đăng nhập')
      expect(container.querySelector('[data-slot="login-notice"]')).toBeNull()
    })
  })

  it('shows the splash, not the login screen, during a code exchange', async () => {
    const f = fakes({ [PKCE_KEY]: JSON.stringify({ state: 's', verifier: 'v' }) })
    const { container } = mount(f)
    await screen.findByText('Đăng nhập')
    const success = vi.fn()
    window.addEventListener('zelvo:auth-success', success, { once: true })
    window.dispatchEvent(new CustomEvent('zelvo:auth-callback', { detail: { code: 'c', state: 's' } }))
    await vi.waitFor(() => expect(f.client.verify).toHaveBeenCalledWith('a2', 'r2'))
    expect(container.querySelector('[data-component="auth-splash"]')).toBeTruthy()
    f.answer(user)
    expect(await screen.findByText('app for u-1')).toBeTruthy()
    expect(success).toHaveBeenCalledTimes(1)
  })
})

describe('callback page', () => {
  afterEach(() => {
    cleanup()
    vi.useRealTimers()
    window.history.replaceState(null, '', '/')
  })

  it('without a code shows only the heading and the return text', () => {
    window.history.replaceState(null, '', '/auth/callback')
    render(() => <AuthCallbackPage />)
    expect(screen.getByText('Authentication Successful!')).toBeTruthy()
    expect(screen.getByText('Please return to the Korth app.')).toBeTruthy()
    expect(screen.queryByText('Copy Code')).toBeNull()
  })

  it('keeps "Copied!" until 2 s after the first press', async () => {
    vi.useFakeTimers()
    window.history.replaceState(null, '', '/auth/callback?code=abc%2F1&state=s')
    Object.assign(navigator, { clipboard: { writeText: vi.fn(async () => {}) } })
    render(() => <AuthCallbackPage />)
    expect(screen.getByText('abc/1')).toBeTruthy()
    fireEvent.click(screen.getByText('Copy Code'))
    await vi.advanceTimersByTimeAsync(1500)
    fireEvent.click(screen.getByText('Copied!'))
    await vi.advanceTimersByTimeAsync(600)
    expect(screen.getByText('Copy Code')).toBeTruthy()
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith('abc/1')
  })
})
