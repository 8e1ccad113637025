// The app shell's periodic update check with its one "Update available" toast.
import { createEffect, onCleanup } from 'solid-js'
import { failureMessage } from './format_error'
import type { Platform } from './platform'
import { pushToast } from './toast'

export const UPDATE_CHECK_INTERVAL_MS = 600_000

export type Translate = (key: string, params?: Record<string, string>) => string | undefined

export interface UpdateChecksOptions {
  platform: Platform
  /** `updates.startup` of the settings; undefined until the settings are ready. */
  startup: () => boolean | undefined
  t: Translate
}

/**
 * The persistent "Update available" toast. "Install and restart" is offered only where the platform
 * can do both; a failed install says so instead of restarting into the old version.
 */
export function pushUpdateToast(platform: Pick<Platform, 'update' | 'restart'>, t: Translate, version: string | undefined): number {
  const { update, restart } = platform
  const installAndRestart = async () => {
    try {
      await update!()
      await restart!()
    } catch (error) {
      pushToast({ variant: 'error', title: t('toast.update.failed'), description: failureMessage(error) })
    }
  }
  const notYet = { label: t('toast.update.action.notYet') ?? '', onClick: 'dismiss' as const }
  return pushToast({
    persistent: true,
    icon: 'download',
    title: t('toast.update.title') ?? '',
    description: t('toast.update.description', { version: version ?? '' }) ?? '',
    actions: update && restart ? [{ label: t('toast.update.action.installRestart') ?? '', onClick: installAndRestart }, notYet] : [notYet],
  })
}

/** Call from the app shell; lives and dies with it. */
export function createUpdateChecks({ platform, startup, t }: UpdateChecksOptions) {
  const { checkUpdate, update, restart } = platform
  if (!checkUpdate || !update || !restart) return

  let timer: ReturnType<typeof setInterval> | undefined
  let toastShown = false

  const check = async () => {
    const result = await checkUpdate()
    if (!result.updateAvailable || toastShown) return
    toastShown = true
    pushUpdateToast({ update, restart }, t, result.version)
  }

  const stop = () => {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }

  createEffect(() => {
    const on = startup()
    if (on === true && timer === undefined) {
      void check()
      timer = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS)
    } else if (on === false) stop()
  })
  onCleanup(stop)
}
