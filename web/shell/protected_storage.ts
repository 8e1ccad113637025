// Secrets kept in a store file only in the host's protected form. Values written before protection
// existed are read as they are and written back protected.
import type { AuthStorage } from './auth_flow'

/** The host's sealing: the key stays in the host; the page sees only its own texts and sealed ones. */
export interface SecretProtector {
  protect(value: string): Promise<string>
  /** `protected` is false for a value that was stored in the clear. */
  unprotect(value: string): Promise<{ value: string; protected: boolean }>
}

export function protectedStorage(inner: AuthStorage, secrets: SecretProtector): AuthStorage {
  async function migrate(key: string, value: string) {
    try {
      const sealed = await secrets.protect(value)
      // Without a secret service the host passes values through; writing them again gains nothing.
      if (sealed === value) return
      await inner.setItem(key, sealed)
      await inner.flush?.()
    } catch (error) {
      console.error('[Auth] A stored sign-in value could not be protected', error)
    }
  }

  return {
    async getItem(key) {
      const stored = await inner.getItem(key)
      if (stored === null) return null
      let opened: { value: string; protected: boolean }
      try {
        opened = await secrets.unprotect(stored)
      } catch (error) {
        // Kept on disk: the secret service may be back at the next start.
        console.error('[Auth] The stored sign-in could not be unlocked', error)
        return null
      }
      if (!opened.protected) await migrate(key, opened.value)
      return opened.value
    },
    async setItem(key, value) {
      await inner.setItem(key, await secrets.protect(value))
    },
    removeItem: (key) => inner.removeItem(key),
    flush: inner.flush && (() => inner.flush!()),
  }
}
