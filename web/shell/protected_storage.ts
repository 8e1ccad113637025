// Secrets kept in a store file only in the host's protected form. Values written before protection
// existed are read as they are and written back protected.
import type { AuthStorage } from './auth_flow'

/** The host's sealing: the key stays in the host; the page sees only its own texts and sealed ones. */
export interface SecretProtector {
  /**
   * The value unchanged where the desktop has no secret service at all; rejects where one is there but
   * gives no key (a locked or stuck keyring), so the value must not be stored.
   */
  protect(value: string): Promise<string>
  /** `protected` is false for a value that was stored in the clear. */
  unprotect(value: string): Promise<{ value: string; protected: boolean }>
}

export function protectedStorage(inner: AuthStorage, secrets: SecretProtector): AuthStorage {
  // Values the host could not protect stay here for this run and never reach the file.
  const inMemory = new Map<string, string>()
  let toldMemoryOnly = false

  async function keepInMemory(key: string, value: string, error: unknown) {
    if (!toldMemoryOnly) {
      toldMemoryOnly = true
      console.warn("[Auth] The desktop's keyring did not protect the sign-in: it is kept in memory for this run only", error)
    }
    inMemory.set(key, value)
    // An older value in the file would outlive the newer one, and may sit there in the clear.
    await inner.removeItem(key)
    await inner.flush?.()
  }

  async function migrate(key: string, value: string) {
    let sealed: string
    try {
      sealed = await secrets.protect(value)
    } catch (error) {
      return keepInMemory(key, value, error)
    }
    // Without a secret service the host passes values through; writing them again gains nothing.
    if (sealed === value) return
    try {
      await inner.setItem(key, sealed)
      await inner.flush?.()
    } catch (error) {
      console.error('[Auth] A stored sign-in value could not be protected', error)
    }
  }

  return {
    async getItem(key) {
      const kept = inMemory.get(key)
      if (kept !== undefined) return kept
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
      let sealed: string
      try {
        sealed = await secrets.protect(value)
      } catch (error) {
        return keepInMemory(key, value, error)
      }
      inMemory.delete(key)
      await inner.setItem(key, sealed)
    },
    async removeItem(key) {
      inMemory.delete(key)
      await inner.removeItem(key)
    },
    flush: inner.flush && (() => inner.flush!()),
  }
}
